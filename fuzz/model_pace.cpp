/*
 * Decides which card and member look-ups are made at once and which queue, and when queued ones
 * come out. `ask` either answers at once or queues the look-up on its connection through `wait`,
 * which gives the connection's address a turn. `next` moves due turns to waiting with a rank,
 * picks one address by rank and by age in alternation, then one of its connections, and returns
 * that connection's oldest look-up. The caller reports each outcome: `answered` after an at-once
 * look-up, `made` after a turn, which also gives the address its next turn. Failures feed each
 * address's timestamps for slowing and two refilling shares for the café's bound.
 */
#include "model_pace.h"

#include <algorithm>
#include <tuple>

namespace fuzzlink {

namespace {
constexpr qint64 kMinute = 60'000;
constexpr qint64 kTenMinutes = 600'000;
constexpr int kMistakes = 3;     // a customer's few, in ten minutes
constexpr int kFreeAMinute = 10;  // an address's failures a minute looked up at once
constexpr int kHoldsFew = 2;      // look-ups a workstation waiting for its answer holds
// Turns that may pass over an address's longest-waiting connection before that connection goes
// ahead of the rest.
constexpr int kPassedOver = 3;

// Failures later than `since`.
int later(const std::vector<qint64>& failures, qint64 since) {
    // Strictly later: a failure exactly at `since` is not counted.
    return static_cast<int>(std::count_if(failures.begin(), failures.end(), [since](qint64 at) { return at > since; }));
}
}  // namespace

void LookupPace::Share::fillTo(qint64 now) {
    // The first call only fixes the start; a share begins full, so nothing is added. Times earlier
    // than `upTo` change nothing.
    if (!upTo) upTo = now;
    if (now <= *upTo) return;
    // Example: every 1500, most 60000, filled 58500 at 0; fillTo(1000) gives 59500, and
    // fillTo(5000) is capped at 60000.
    filled = std::min(most, filled + (now - *upTo));
    upTo = now;
}

qint64 LookupPace::Share::hasOneAt(qint64 now) {
    fillTo(now);
    // Example: every 1500, filled 500, upTo 1000: a failure is there at 1000 + 1000 = 2000.
    return filled >= every ? now : *upTo + (every - filled);
}

void LookupPace::Share::spend(qint64 at) {
    fillTo(at);
    // Spending with too little filled takes `filled` below zero, so the next failure's moment
    // moves further out.
    filled -= every;
}

int LookupPace::lastMinute(const Address& a, qint64 now) const { return later(a.failures, now - kMinute); }

int LookupPace::lastTenMinutes(const std::vector<qint64>& failures, qint64 now) const {
    return later(failures, now - kTenMinutes);
}

// Slowed from the look-up that finds ten failures in the last minute, until
// ten minutes pass without one; then a second a failure from the tenth on,
// from 5 to 10 s.
qint64 LookupPace::delayOf(Address& a, qint64 now) {
    // The slowing is lifted first when the last failure is ten minutes old or older, so a fresh
    // burst can slow the address again below.
    if (a.slowed && !(a.lastFailure && *a.lastFailure > now - kTenMinutes)) a.slowed = false;
    const int failures = lastMinute(a, now);
    if (failures >= kFreeAMinute) a.slowed = true;
    if (!a.slowed) return 0;
    // Examples: 12 failures give 3000, raised to 5000; 17 give 8000; 25 give 16000, cut to 10000.
    // A slowed address with fewer than ten still waits 5 s.
    return std::clamp<qint64>((failures - kFreeAMinute + 1) * 1'000, 5'000, 10'000);
}

bool LookupPace::trusted(const QString& regular, qint64 now) const {
    const auto mine = regularFailures_.find(regular);
    // A regular with no failures on record is trusted; otherwise it needs at most three in the
    // last ten minutes.
    return mine == regularFailures_.end() || lastTenMinutes(mine->second, now) <= kMistakes;
}

void LookupPace::comeIntoTurn(Connection& c, Address& a, qint64 now) {
    c.inTurn = true;
    // `heldMany` and `failedThen` are taken as they stand when the connection comes into turn, and
    // rank it until it comes into turn again.
    c.heldMany = c.waiting.size() > static_cast<size_t>(kHoldsFew);
    c.failedThen = lastTenMinutes(c.failures, now);
    // Numbered per address, so a connection coming back into turn sorts behind those already in
    // turn.
    c.cameIntoTurn = ++a.inTurnGiven;
}

void LookupPace::give(Address& a, qint64 at) {
    a.turning = Turning::Given;
    a.turnAt = at;
    // `givenAs` breaks ties between addresses given the same moment.
    a.givenAs = ++given_;
}

void LookupPace::wait(int connection, const QString& address, const Lookup& lookup, qint64 now) {
    Connection& c = connections_[connection];
    // A connection keeps the first address it was seen with; later addresses passed for it are not
    // used.
    if (c.address.isEmpty()) c.address = address;
    Address& a = addressOf(c.address);
    c.waiting.push_back(lookup);
    ++a.holding;
    if (!c.inTurn) comeIntoTurn(c, a, now);
    else if (c.waiting.size() > static_cast<size_t>(kHoldsFew)) c.heldMany = true;
    // Only an address with no turn under way is given one; otherwise the queued look-up rides on
    // the turn already given, waiting or being made.
    if (a.turning == Turning::None) give(a, now + delayOf(a, now));
}

std::optional<LookupPace::AtOnce> LookupPace::ask(int connection, const QString& address, const Lookup& lookup,
                                                  qint64 now, const QString& regular) {
    // Behind what its connection has waiting.
    if (const auto c = connections_.find(connection); c != connections_.end() && !c->second.waiting.empty()) {
        // Queued behind the connection's own look-ups, under its stored address, before any
        // regular or bound check.
        wait(connection, c->second.address, lookup, now);
        return std::nullopt;
    }
    Address& a = addressOf(address);
    // Both shares are only checked here; they are spent when a failure is counted.
    if (!regular.isEmpty() && trusted(regular, now) && regularsShare_.hasOneAt(now) <= now &&
        a.regulars.hasOneAt(now) <= now)
        return AtOnce{regular};
    // Any queued look-up, turn under way, delay or empty others' share at this address makes this
    // look-up wait.
    if (a.holding > 0 || a.turning != Turning::None || delayOf(a, now) > 0 || othersShare_.hasOneAt(now) > now) {
        wait(connection, address, lookup, now);
        return std::nullopt;
    }
    return AtOnce{};
}

void LookupPace::count(int connection, const QString& address, qint64 at, const QString& regular, bool failed) {
    // Successes leave no trace in the pace.
    if (!failed) return;
    Address& a = addressOf(address);
    // A failure after ten quiet minutes finds the address no longer slowed.
    if (a.slowed && a.lastFailure && *a.lastFailure <= at - kTenMinutes) a.slowed = false;
    a.failures.push_back(at);
    // The latest failure is kept even when failures are counted out of time order.
    a.lastFailure = std::max(a.lastFailure.value_or(at), at);
    // A regular's failure spends both regulars' shares and is not held against its connection.
    if (!regular.isEmpty()) {
        regularsShare_.spend(at);
        a.regulars.spend(at);
        regularFailures_[regular].push_back(at);
        return;
    }
    othersShare_.spend(at);
    Connection& c = connections_[connection];
    if (c.address.isEmpty()) c.address = address;
    c.failures.push_back(at);
}

void LookupPace::answered(int connection, const QString& address, qint64 at, const QString& regular, bool noted,
                          bool failed) {
    // An outcome not noted counts as neither success nor failure.
    if (noted) count(connection, address, at, regular, failed);
}

std::optional<LookupPace::Turn> LookupPace::next(qint64 now) {
    for (;;) {
        // The turns given by now come, by their moments and then in the
        // order they were given, each with its rank then.
        for (;;) {
            Address* due = nullptr;
            for (auto& [name, a] : addresses_)
                if (a.turning == Turning::Given && a.turnAt <= now &&
                    (!due || std::pair(a.turnAt, a.givenAs) < std::pair(due->turnAt, due->givenAs)))
                    due = &a;
            if (!due) break;
            // An address whose look-ups all went with dropped connections loses its turn here.
            if (due->holding == 0) {
                due->turning = Turning::None;
                continue;
            }
            due->turning = Turning::Waiting;
            // Failures counted as of the turn's moment, not `now`.
            const int failedLately = lastTenMinutes(due->failures, due->turnAt);
            // Example: not slowed, holding 2, two failures lately gives rank 1; holding 3 gives 2
            // whatever the failures.
            due->rank = due->slowed && due->lastFailure && *due->lastFailure > due->turnAt - kTenMinutes ? 3
                        : due->holding > kHoldsFew                                                 ? 2
                        : failedLately == 0                                                        ? 0
                        : failedLately <= kMistakes                                                ? 1
                                                                                                   : 2;
            due->cameAs = ++came_;
        }
        // By rank and by age in turn.
        Address* chosen = nullptr;
        QString chosenName;
        for (auto& [name, a] : addresses_) {
            if (a.turning != Turning::Waiting) continue;
            // Alternates between plain age and rank then age; `byAgeNext_` flips only when a
            // chosen address is served.
            const bool before = !chosen || (byAgeNext_ ? a.cameAs < chosen->cameAs
                                                       : std::pair(a.rank, a.cameAs) < std::pair(chosen->rank, chosen->cameAs));
            if (before) {
                chosen = &a;
                chosenName = name;
            }
        }
        if (!chosen) return std::nullopt;
        const qint64 at = std::max(chosen->turnAt, othersShare_.hasOneAt(now));
        // Nothing is due until both the address's moment and the others' share have arrived; the
        // same address is chosen again on a later call.
        if (at > now) return std::nullopt;
        byAgeNext_ = !byAgeNext_;
        if (chosen->holding == 0) {
            chosen->turning = Turning::None;
            continue;
        }
        // Its connections in turn: the one that holds few and failed least,
        // or the one in turn longest once three turns went past it.
        for (;;) {
            Connection* oldest = nullptr;
            Connection* first = nullptr;
            int firstNumber = -1, oldestNumber = -1;
            for (auto& [number, c] : connections_) {
                if (!c.inTurn || c.address != chosenName) continue;
                if (!oldest || c.cameIntoTurn < oldest->cameIntoTurn) {
                    oldest = &c;
                    oldestNumber = number;
                }
                // `false` sorts before `true`, so connections that held few go first, then fewest
                // failures, then earliest into turn.
                if (!first || std::tuple(c.heldMany, c.failedThen, c.cameIntoTurn) <
                                  std::tuple(first->heldMany, first->failedThen, first->cameIntoTurn)) {
                    first = &c;
                    firstNumber = number;
                }
            }
            if (!oldest) break;
            const bool oldestGoes = chosen->passedOver >= kPassedOver;
            Connection& c = oldestGoes ? *oldest : *first;
            const int number = oldestGoes ? oldestNumber : firstNumber;
            // Reset whenever the oldest goes, even when it was also first by rank.
            chosen->passedOver = &c == oldest ? 0 : chosen->passedOver + 1;
            c.inTurn = false;
            // A connection in turn with nothing left drops out and another is tried.
            if (c.waiting.empty()) continue;
            Turn turn{number, chosenName, c.waiting.front(), at};
            c.waiting.pop_front();
            --chosen->holding;
            if (!c.waiting.empty()) comeIntoTurn(c, *chosen, at);
            // While Made, the address gets no new turn until `made` is called.
            chosen->turning = Turning::Made;
            return turn;
        }
        // No connection was in turn: the turn ends, and a new one is given if look-ups remain.
        chosen->turning = Turning::None;
        if (chosen->holding > 0) give(*chosen, at + delayOf(*chosen, at));
    }
}

void LookupPace::made(const Turn& turn, bool noted, bool failed) {
    // Counted with no regular, so a failure at its turn spends the others' share and counts
    // against its connection.
    if (noted) count(turn.connection, turn.address, turn.at, {}, failed);
    Address& a = addressOf(turn.address);
    a.turning = Turning::None;
    // The next turn is timed from the moment this one came, plus the delay then.
    if (a.holding > 0) give(a, turn.at + delayOf(a, turn.at));
}

void LookupPace::drop(int connection) {
    const auto c = connections_.find(connection);
    if (c == connections_.end()) return;
    // The address's turn is left as it stands; `next` drops it once `holding` reaches zero.
    addressOf(c->second.address).holding -= static_cast<int>(c->second.waiting.size());
    connections_.erase(c);
}

int LookupPace::waiting() const {
    int n = 0;
    for (const auto& [name, a] : addresses_) n += a.holding;
    return n;
}

}  // namespace fuzzlink
