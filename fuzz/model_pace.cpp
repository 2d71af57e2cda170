#include "model_pace.h"

#include <algorithm>
#include <tuple>

namespace fuzzlink {

// A turn's delay, from the failures before it: none unless the address is
// slowed (it is from the look-up that finds kFreeFailures failures in its
// window, until kQuietMs pass without one).
qint64 LookupPace::delay(qint64 now) {
    while (!window_.empty() && window_.front() <= now - kWindowMs) window_.pop_front();
    if (slowed_ && !slowed(now)) slowed_ = false;
    const qint64 beyond = static_cast<qint64>(window_.size()) - kFreeFailures + 1;
    if (beyond > 0) slowed_ = true;
    return slowed_ ? std::clamp(beyond * kStepMs, kMinDelayMs, kMaxDelayMs) : 0;
}

bool LookupPace::trusted(const QString& regular, qint64 now) const {
    if (regular.isEmpty()) return false;
    const auto f = regularFailures_.find(regular);
    return f == regularFailures_.end() ||
           std::count_if(f->second.begin(), f->second.end(), [now](qint64 at) { return at > now - kQuietMs; }) <=
               kTrustedFailures;
}

void LookupPace::putInTurn(int, Conn& c, qint64 now) {
    c.inTurn = true;
    c.many = c.waiting.size() > static_cast<size_t>(kLightConnection);
    c.failed = static_cast<int>(
        std::count_if(c.failures.begin(), c.failures.end(), [now](qint64 at) { return at > now - kQuietMs; }));
    c.order = ++turnsGiven_;
}

std::optional<LookupPace::AtOnce> LookupPace::ask(int connection, const Lookup& lookup, qint64 now,
                                                  const QString& regular) {
    const auto found = conns_.find(connection);
    const bool behind = found != conns_.end() && !found->second.waiting.empty();
    if (!behind) {
        if (trusted(regular, now)) return AtOnce{regular};
        if (waiting_ == 0 && !due_ && delay(now) == 0) return AtOnce{};
    }
    Conn& c = conns_[connection];
    c.waiting.push_back(lookup);
    ++waiting_;
    if (!c.inTurn) putInTurn(connection, c, now);
    else if (c.waiting.size() > static_cast<size_t>(kLightConnection)) c.many = true;  // behind those that hold few
    if (!due_) due_ = now + delay(now);
    return std::nullopt;
}

std::optional<LookupPace::Turn> LookupPace::next(qint64 now) {
    while (due_ && *due_ <= now) {
        const qint64 at = *due_;
        due_.reset();
        if (waiting_ == 0) continue;
        // By rank, or the one in turn longest when kPassedOver went past it.
        int rankFirst = -1, oldest = -1;
        for (const auto& [connection, c] : conns_) {
            if (!c.inTurn) continue;
            const auto key = [](const Conn& k) { return std::tuple(k.many, k.failed, k.order); };
            if (rankFirst < 0 || key(c) < key(conns_.at(rankFirst))) rankFirst = connection;
            if (oldest < 0 || c.order < conns_.at(oldest).order) oldest = connection;
        }
        if (rankFirst >= 0) {
            const int connection = passedOver_ >= kPassedOver ? oldest : rankFirst;
            passedOver_ = connection == oldest ? 0 : passedOver_ + 1;
            Conn& c = conns_.at(connection);
            c.inTurn = false;
            Turn turn{connection, c.waiting.front(), at};
            c.waiting.pop_front();
            --waiting_;
            if (!c.waiting.empty()) putInTurn(connection, c, at);
            return turn;
        }
        if (waiting_ > 0) due_ = at + delay(at);
    }
    return std::nullopt;
}

void LookupPace::account(int connection, qint64 at, const QString& regular, bool failed) {
    if (!failed) return;
    if (!regular.isEmpty()) {
        std::deque<qint64>& mine = regularFailures_[regular];
        mine.push_back(at);
        while (mine.size() > static_cast<size_t>(kTrustedFailures) + 1) mine.pop_front();
        return;
    }
    window_.push_back(at);
    lastFailure_ = at;
    std::deque<qint64>& mine = conns_[connection].failures;
    mine.push_back(at);
    while (mine.size() > static_cast<size_t>(kConnFailuresCounted)) mine.pop_front();
}

void LookupPace::made(const Turn& turn, bool noted, bool failed) {
    if (noted) account(turn.connection, turn.at, {}, failed);
    if (waiting_ > 0) due_ = turn.at + delay(turn.at);
}

void LookupPace::answered(int connection, qint64 at, const QString& regular, bool noted, bool failed) {
    if (noted) account(connection, at, regular, failed);
}

void LookupPace::drop(int connection) {
    const auto it = conns_.find(connection);
    if (it == conns_.end()) return;
    waiting_ -= static_cast<int>(it->second.waiting.size());
    conns_.erase(it);
}

}  // namespace fuzzlink
