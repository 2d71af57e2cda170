#pragma once
// Message boxes caused by workstation traffic (a failed message, a customer's
// message, a missing file, a URL log failure). A busy or hostile workstation
// can cause them faster than an operator closes them, so they are never
// shown inside the handler that caused them: they wait in one queue and are
// shown one at a time, in order, from the event loop.
//
// A workstation's connection has one box at a time: while a box it raised is
// open, what it raises meanwhile waits in one more box of that number, whose
// text each later text joins on a line of its own; beyond kMaxText
// characters or kMaxLines lines nothing more is shown. The box is the
// connection's own, never its Key's: a later connection given the same Key
// has boxes of its own. A text the box holds already is not shown again: it
// is counted (a flood of one text costs a number, not a copy each), and the
// box says how many repeats it holds. A text the box has no room for is
// written to the log (whole, up to kMaxText characters), and the box ends by
// saying how many there were and that the log holds them; so is one that it
// shows only in part, which ends with "…" in the box.
//
// A connection that holds a place (its record is in colWorkstations) always
// has its own box, so a workstation's text reaches the operator whatever
// others raised. What closed connections left waiting is bounded: at most
// kBoxesPerAddress boxes for one address and boxesInAll() for all of them,
// however many connections raised them, so that a peer that connects over
// and over, from one address or many, cannot queue a box a connection. A
// box past a bound gives way to the newest kept box of its address (else of
// all), which takes its texts as a full box takes a text: a repeat counted,
// any other text logged and counted.
//
// The lines of a box's texts count against its connection's share of the
// log; those of a connection that has named itself draw on its reserve
// first (core/logger.h), also once it has closed and its box gives way to
// another, and wait for it when no share has room.
//
// What was to follow a text's box (a customer's message writes its event)
// runs when the box showing the text is closed, once for each time the text
// came (a repeat's follow-up is taken to be its first's), or at once when no
// box shows it. None is dropped silently. A box that the shutdown finds open
// or waiting gives each of its texts a log line.

#include "core/logger.h"

#include <QString>
#include <functional>

class clsWorkstation;

namespace trafficboxes {
// The most characters and lines of text that a box shows ("…" follows): a
// box taller than the screen would hide its button.
inline constexpr qsizetype kMaxText = 4000;
inline constexpr int kMaxLines = 20;
// The most boxes that closed connections leave waiting for one address, and
// for all addresses together (two a workstation place).
inline constexpr int kBoxesPerAddress = 4;
int boxesInAll();

// Whose traffic raised a box: a workstation's connection, or no one (the
// program's own box, which has a box of its own each time).
struct Owner {
    QString key;              // the record's Key, named in the log lines
    quint64 connection = 0;   // the record's Connection; 0: joins no box
    QString address;          // the peer's address; empty: none known
    QString name;             // the workstation's name, when it gave one
    bool named = false;       // it had named itself (server/connection_log.h)
    quint64 reserve = 0;      // whose reserve of the log its texts draw on first (connectionlog::reserveOf)
};
Owner ownerOf(const clsWorkstation& workstation);

// Queues box `number` with `text` (its first kMaxText characters);
// afterClose runs once the operator closed it. It opens no box of its own:
// the follow-ups of a text that came many times run in one database
// transaction. While the shutdown logs boxes
// (modMessageManager::setBoxesLogged), the box is logged and followed up at
// once.
void post(qint32 number, const QString& text, std::function<void()> afterClose = {}, const Owner& owner = {});
// The shutdown has begun: the box on screen and every box waiting are logged,
// and what each was to do once closed is done now. The program ends without
// returning to the box on screen.
void settleAtShutdown();
int pending();
// Forgets queued boxes (tests, between cases).
void clear();
}  // namespace trafficboxes
