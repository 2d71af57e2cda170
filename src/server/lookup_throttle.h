#pragma once
// Failed card and member look-ups from one address are slowed: a workstation
// (or anything that speaks the protocol) that tries card numbers or logins
// one after the other would otherwise walk all 900,000 card numbers in
// seconds and find every card with credit. A customer who mistypes a few
// times a minute never notices.
//
// After kFreeFailures failed look-ups within kWindowMs from one address,
// every further answer to a look-up from that address waits a second longer
// than the one before it (a second more per failure in the window), at most
// kMaxDelayMs, and comes after the previous delayed answer to that address.
// Nothing blocks: the answer is held back in the connection's output (see
// linkoutput::holdUntil), behind which that connection's later messages
// queue, so that its answers stay in order.

#include <QHostAddress>
#include <QtGlobal>

class clsWorkstation;

namespace lookupthrottle {
inline constexpr int kFreeFailures = 10;
inline constexpr qint64 kWindowMs = 60000;
inline constexpr qint64 kStepMs = 1000;
inline constexpr qint64 kMaxDelayMs = 10000;

// Notes the outcome of one look-up from the address; returns the instant
// (linkoutput::steadyNowMs) before which its answer may not leave, 0 when it
// may leave at once.
qint64 answerNotBefore(const QHostAddress& address, bool failed);
// The same for the workstation's connection, holding its output back when
// the answer must wait.
void holdAnswer(const clsWorkstation& workstation, bool failed);
// Forgets every address (tests).
void reset();
}  // namespace lookupthrottle
