#pragma once
// Message boxes caused by workstation traffic (a failed message, a customer's
// message, a missing file, a URL log failure). A busy or hostile workstation
// can cause them faster than an operator closes them, so they are never
// shown inside the handler that caused them: they wait in one queue and are
// shown one at a time, in order, from the event loop.
//
// A workstation has one box at a time: while a box it raised is open, what it
// raises meanwhile waits in one more box of that number, whose text each
// later text joins on a line of its own; beyond kMaxText characters or
// kMaxLines lines nothing more is shown. A text the box holds already is not
// shown again: it is counted (a flood of one text costs a number, not a copy
// each), and the box says how many repeats it holds. A text the box has no
// room for is written to the log (its start, as the log keeps outside
// texts), and the box ends by saying how many there were and that the log
// holds them. What was to follow a text's box (a customer's message writes
// its event) runs when the box showing the text is closed, once for each
// time the text came (a repeat's follow-up is taken to be its first's), or
// at once when no box shows it. None is dropped silently. A box that the
// shutdown finds open or waiting gives each of its texts a log line.

#include <QString>
#include <functional>

namespace trafficboxes {
// The most characters and lines of text that a box shows ("…" follows): a
// box taller than the screen would hide its button.
inline constexpr qsizetype kMaxText = 4000;
inline constexpr int kMaxLines = 20;
// Queues box `number` with `text` (its first kMaxText characters);
// afterClose runs once the operator closed it. It opens no box of its own:
// the follow-ups of a text that came many times run in one database
// transaction. `owner` names the workstation
// whose traffic raised it (its record's Key), empty for none. While the
// shutdown logs boxes (modMessageManager::setBoxesLogged), the box is logged
// and followed up at once.
void post(qint32 number, const QString& text, std::function<void()> afterClose = {}, const QString& owner = {});
// The shutdown has begun: the box on screen and every box waiting are logged,
// and what each was to do once closed is done now. The program ends without
// returning to the box on screen.
void settleAtShutdown();
int pending();
// Forgets queued boxes (tests, between cases).
void clear();
}  // namespace trafficboxes
