#pragma once
// Card and member look-ups are throttled, so that card numbers and members'
// passwords cannot be walked from the café's LAN. It bounds a rate, not a
// latency, and a look-up that must wait is not made until its turn: nothing
// the peer sees before its answer (what else it is sent, when, the close of
// its connection, whether another workstation finds the account in use)
// depends on what the look-ups that wait would find. Its answer leaves as it
// is made, and the time it waited is set by what came before it only.
//
// - An address's first kFreeFailures failures within kWindowMs are looked
//   up at once (a customer who mistypes never notices), as long as the café
//   has failures left (below).
// - Past them the address is slowed until it has had no failure for
//   kQuietMs: its look-ups are made one after another, each a second per
//   failure in the window beyond the free ones after the one before it, at
//   least kMinDelayMs and at most kMaxDelayMs: at most 20 failures in its
//   first minute, 12 a minute after; its regulars (below) at most 10 and 3
//   more ahead of it, so that one address gets at most 30 and 15 in all.
// - The connections of an address take turns, one look-up each, those that
//   hold at most kLightConnection first (a workstation that waits for its
//   answers goes before a connection that floods).
// - The café as a whole: at most kCafeFailuresPerMinute failed look-ups a
//   minute once its first kCafeFreeFailures are spent, whatever the names
//   and addresses, in two shares: what its regular workstations are given
//   ahead of the others (below), kRegularsFreeFailures filled one failure
//   every kRegularsStepMs, and the others', the rest filled one every
//   kOthersStepMs. Once a look-up finds no failure left for it, it waits
//   for the café's turn. The turns go by rank and by age in turn: by rank,
//   first the addresses with at most kLightConnection waiting and no
//   failure within
//   kQuietMs (a newcomer), then those with at most kTrustedFailures (a
//   customer who mistyped), then the others that are not slowed, the slowed
//   ones last, each rank in the order its turns came; by age, the address
//   that has waited longest, so that none waits without end.
// - The café's regular workstations (server/regular_workstations.h: they
//   earned it by sessions booked under the same names and adapter) go ahead
//   of their address's pace on the regulars' share: a regular whose names
//   and adapter failed at most kTrustedFailures times within kQuietMs (a
//   customer who mistypes twice, then logs on) is looked up at once while
//   the regulars' share and its address's regulars have a failure left;
//   else its look-up is any other's. An address's regulars together fail
//   at most kAddressRegularsFreeFailures ahead of its pace, then one every
//   kAddressRegularsStepMs. A regular's failures so made count against its
//   names and adapter, its address's regulars and the regulars' share, and
//   against its address's pace too (they slow its other look-ups, never
//   its own): however many regular identities a peer earns or copies on one
//   address, the address gets at most 30 failed answers the first minute
//   and 15 a minute after in all, and no regular takes the others' share
//   ahead of them. The alarm counts them as any.
// - What waits is bounded in look-ups, whatever they would find: a
//   connection that asks more than kMostWaitingPerConnection is closed; past
//   kMostWaitingPerAddress for an address, or kMostWaitingInCafe in all, the
//   connection that holds the most is closed (a workstation waiting for its
//   answers holds one or two, never the most). Each with a log line.
// - At most kMaxAddresses addresses are counted apart. To make room, the one
//   used least long ago that holds nothing (no failure within kWindowMs, not
//   slowed, nothing waiting) is forgotten; one that still counts failures
//   never is, or a peer with more addresses than that would get fresh free
//   failures at each round of them. When none can go, the newcomers share
//   one pace. A look-up costs the same however many addresses failed (the
//   table is walked for room once a kStepMs at most).
// - The operator is told of every attack the throttle sees
//   (server/lookup_alarm.h).
// Nothing blocks: a look-up that waits is a closure kept with its
// connection, and the rest of the connection's messages are handled as they
// come. What these rules give an honest workstation under each attack, as
// measured, is in docs/link/lookups.md.

#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>

class clsWorkstation;
class QTcpSocket;

namespace lookupthrottle {
inline constexpr int kFreeFailures = 10;
inline constexpr qint64 kWindowMs = 60000;
inline constexpr qint64 kStepMs = 1000;
inline constexpr qint64 kMinDelayMs = 5000;
inline constexpr qint64 kMaxDelayMs = 10000;
inline constexpr qint64 kQuietMs = 600000;
inline constexpr int kCafeFreeFailures = 60;
inline constexpr int kCafeFailuresPerMinute = 60;
inline constexpr int kRegularsFreeFailures = 20;
inline constexpr int kRegularsFailuresPerMinute = 20;
inline constexpr int kAddressRegularsFreeFailures = 7;
inline constexpr qint64 kAddressRegularsStepMs = 20000;
inline constexpr qint64 kRegularsStepMs = kWindowMs / kRegularsFailuresPerMinute;
inline constexpr qint64 kOthersStepMs = kWindowMs / (kCafeFailuresPerMinute - kRegularsFailuresPerMinute);
inline constexpr int kTrustedFailures = 3;
inline constexpr int kLightConnection = 2;
inline constexpr int kMostWaitingPerConnection = 256;
inline constexpr int kMostWaitingPerAddress = 1024;
inline constexpr int kMostWaitingInCafe = 4096;
inline constexpr int kMaxAddresses = 1024;

// The pace of one address's look-ups.
class Pace {
public:
    // The delay of a look-up whose turn comes at `now` (it came then, or the
    // one before it was made then), from the failures before it only.
    qint64 delay(qint64 now);
    // A look-up made at `now`.
    void answered(qint64 now, bool failed);
    // Past its free failures, with a failure within kQuietMs.
    bool slowed(qint64 now) const;
    // Neither slowed nor with a failure within kWindowMs: as if it had
    // never failed.
    bool holdsNothing(qint64 now) const;
    // Its failures within kQuietMs, counted up to kTrustedFailures + 1.
    int lastFailures(qint64 now) const;

private:
    std::deque<qint64> window_;  // instants of the failures within kWindowMs
    std::deque<qint64> last_;    // the last kTrustedFailures + 1 failures
    qint64 lastFailure_ = 0;
    bool slowed_ = false;
};

// Makes a look-up of card or member: `decide` reads the account and sends
// the answer. Run at once, inside the message that asked for it (`later`
// false), or kept with the workstation's connection until its turn and then
// run as that connection's input is handled (`later` true: the decision
// handles its own failure as a failed message's; the connection's lines and
// the box of a failure are its). Never run when the connection has closed by
// then. Only the decision is put off: what the request set in the record
// stays set.
using Decide = std::function<void(clsWorkstation& workstation, bool later)>;
void ask(clsWorkstation& workstation, Decide decide);
// Said by the check of a look-up once it knows whether it failed (a
// refusal of an account in use elsewhere is one).
void noteOutcome(bool failed);
// Makes the look-ups due by now, and writes the minute's line when due (a
// timer calls it; tests call it once they moved the clock).
void releaseDue();
// Addresses counted, look-ups waiting, failed look-ups since reset()
// (tests, benchmarks).
int addressesCounted();
int waiting();
int failedInAll();
// The moment (monotonic) the throttle's timer is set for, or -1 while it is
// stopped: tests move the clock and call releaseDue() as the timer would.
qint64 timerDueAt();
// Forgets everything (tests).
void reset();
}  // namespace lookupthrottle
