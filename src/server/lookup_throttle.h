#pragma once
// Failed card and member look-ups are slowed, so that card numbers and
// members' passwords cannot be walked from the café's LAN. It bounds a rate,
// not a latency: an address's answers leave one after another, each after
// the delay the failures before it set, as a workstation that waits for each
// answer would get them, however many look-ups it sends in one write and on
// however many connections.
//
// - An address's first kFreeFailures failures within kWindowMs are answered
//   at once (a customer who mistypes never notices).
// - Past them the address is slowed until it has had no failure for
//   kQuietMs: each answer (whatever its outcome, so that its timing tells
//   nothing) leaves a second per failure in the window beyond the free ones
//   after the one before it, at least kMinDelayMs and at most kMaxDelayMs.
//   That is at most 20 failed answers in its first minute, 12 a minute after.
// - The connections of an address take turns: a second workstation of the
//   address waits for at most one answer of each other connection.
// - The café as a whole: the slowed addresses together get at most
//   kCafeAnswersPerMinute answers a minute, taking turns. An address that
//   has not been slowed (no failure past its free ones in the last
//   kQuietMs) is answered at once whatever the others do.
// - What waits is bounded: a connection whose answers waiting pass
//   kWaitingBytesPerConnection, or whose address's pass
//   kWaitingBytesPerAddress, is closed with a log line (one that waits for
//   its answer holds next to nothing and is never closed for its address's);
//   at most kMaxAddresses addresses are counted apart. To make room, the
//   one used least long ago that holds nothing (no failure within
//   kWindowMs, not slowed, nothing waiting) is forgotten; one that still
//   counts failures never is, or a peer with more addresses than that would
//   get fresh free failures at each round of them. When none can go, the
//   newcomers share one pace, that of the other addresses: during an attack
//   from more addresses than the table holds, a workstation whose address is
//   not counted apart may wait as a slowed address does. A look-up costs the
//   same however many addresses failed (the table is walked for room once a
//   kStepMs at most).
// - The operator is told: a status-bar notice when an address is first
//   slowed, and one log line a minute at most, the program's own, naming the
//   addresses with the most failures and their counts.
// Nothing blocks: an answer waits behind a gate in its connection's output
// (linkoutput::closeGate) with what must follow it, while the rest of that
// connection's output (heartbeats, texts, the push, files) passes it.
// Measured (bench_link_lookups, the program's clock moved; 8 cores, load
// average 9 to 11): one connection sending 500 "CheckCardBalance" in one
// write, or 100 connections of one address sending 20 each, got 10 answers
// at once, 9 more in the first minute and 12 in each minute after; 20
// addresses sending 500 each got 200 at once (their free failures), then
// 56, 60 and 60 a minute together. 20,000 in one write get the free answers
// and the connection closed.

#include <QtGlobal>
#include <deque>

class clsWorkstation;

namespace lookupthrottle {
inline constexpr int kFreeFailures = 10;
inline constexpr qint64 kWindowMs = 60000;
inline constexpr qint64 kStepMs = 1000;
inline constexpr qint64 kMinDelayMs = 5000;
inline constexpr qint64 kMaxDelayMs = 10000;
inline constexpr qint64 kQuietMs = 600000;
inline constexpr int kCafeAnswersPerMinute = 60;
inline constexpr qint64 kCafeStepMs = kWindowMs / kCafeAnswersPerMinute;
inline constexpr qsizetype kWaitingBytesPerConnection = 32 * 1024;
inline constexpr qsizetype kWaitingBytesPerAddress = 128 * 1024;
inline constexpr int kMaxAddresses = 1024;
// Addresses named in the minute's log line.
inline constexpr int kNamedInLine = 5;

// The pace of one address's answers.
class Pace {
public:
    // The delay of an answer whose turn comes at `now` (its look-up came
    // then, or the answer before it left then), from the failures answered
    // before it only.
    qint64 delay(qint64 now);
    // An answer left at `now`.
    void answered(qint64 now, bool failed);
    // Past its free failures, with a failure answered within kQuietMs.
    bool slowed(qint64 now) const;
    // Neither slowed nor with a failure within kWindowMs: as if it had
    // never failed.
    bool holdsNothing(qint64 now) const;

private:
    std::deque<qint64> window_;  // instants of the failures answered within kWindowMs
    qint64 lastFailure_ = 0;
    bool slowed_ = false;
};

// Notes the outcome of one look-up of the workstation's and, when its answer
// must wait, closes a gate on its connection for the answer to wait behind.
void holdAnswer(const clsWorkstation& workstation, bool failed);
// Lets out the answers due by now, and writes the minute's line when due
// (a timer calls it; tests call it once they moved the clock).
void releaseDue();
// Addresses counted (tests, benchmarks).
int addressesCounted();
// Forgets every address (tests).
void reset();
}  // namespace lookupthrottle
