#pragma once
// The system's or a terminal's request to end the program (SIGTERM, SIGINT)
// as an event of the Qt event loop: the handler only writes a byte into a
// socket pair, a socket notifier reads it on the loop's thread and calls the
// reaction there.

#include <functional>

class QObject;

namespace platform {
// Installs the handlers of SIGTERM and SIGINT; `reaction` runs on the event
// loop of `context` once per request. A second call replaces the reaction.
// False when the socket pair could not be made (the signals then keep their
// default action).
bool onTerminationRequest(QObject* context, std::function<void()> reaction);
}  // namespace platform
