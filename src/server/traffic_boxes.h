#pragma once
// Message boxes caused by workstation traffic (a failed message, a customer's
// message, a missing file, a URL log failure). A busy or hostile workstation
// can cause them faster than an operator closes them, so they are never
// shown inside the handler that caused them: they wait in one queue and are
// shown one at a time, in order, from the event loop. None is dropped.

#include <QString>
#include <functional>

namespace trafficboxes {
// The most characters of its text that a box shows.
inline constexpr qsizetype kMaxText = 4000;
// Queues box `number` with `text` (its first kMaxText characters);
// afterClose runs once the operator closed it.
void post(qint32 number, const QString& text, std::function<void()> afterClose = {});
int pending();
// Forgets queued boxes (tests, between cases).
void clear();
}  // namespace trafficboxes
