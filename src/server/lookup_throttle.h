#pragma once
// Failed card and member look-ups from one address are slowed: a workstation
// (or anything that speaks the protocol) that tries card numbers or logins
// one after the other, each after the answer to the one before, gets about
// six answers a minute once past the free failures, and would otherwise walk
// all 900,000 card numbers in seconds. A customer who mistypes a few times a
// minute never notices. A peer that sends its look-ups without waiting for
// their answers gets each within kMaxDelayMs all the same: the delays run
// side by side, so that no answer (nor another connection of the address)
// waits behind another, and only a connection's bound on output held back
// limits how many it has waiting.
//
// After kFreeFailures failed look-ups within kWindowMs from one address,
// every further answer to a look-up from that address, whatever its outcome
// (so that its timing tells nothing), waits a second longer per failure in
// the window beyond kFreeFailures, at most kMaxDelayMs from the look-up:
// the delays of two answers run side by side, not one after the other.
// Nothing blocks: the answer is held back in the connection's output (see
// linkoutput::holdUntil) with what must follow it, while the rest of that
// connection's output (heartbeats, texts, the push) passes it.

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
// may leave at once. The instant depends on the failures before this one
// only.
qint64 answerNotBefore(const QHostAddress& address, bool failed);
// The same for the workstation's connection, holding its output back when
// the answer must wait.
void holdAnswer(const clsWorkstation& workstation, bool failed);
// Forgets every address (tests).
void reset();
}  // namespace lookupthrottle
