#include "model_pace.h"

#include <algorithm>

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

bool LookupPace::trusted(int connection, qint64 now, qint64 namedAtMs) {
    if (namedAtMs < 0 || now - namedAtMs < kTrustAfterMs) return false;
    while (!trustedFailures_.empty() && trustedFailures_.front() <= now - kWindowMs) trustedFailures_.pop_front();
    if (static_cast<int>(trustedFailures_.size()) >= kTrustedFailuresPerMinute) return false;
    const auto c = conns_.find(connection);
    if (c == conns_.end()) return true;
    return std::count_if(c->second.failures.begin(), c->second.failures.end(),
                         [now](qint64 at) { return at > now - kQuietMs; }) <= kTrustedFailures;
}

void LookupPace::putInTurn(int connection, Conn& c) {
    c.inTurn = true;
    c.light = c.waiting.size() <= static_cast<size_t>(kLightConnection);
    (c.light ? light_ : heavy_).push_back(connection);
}

std::optional<LookupPace::AtOnce> LookupPace::ask(int connection, const Lookup& lookup, qint64 now, qint64 namedAtMs) {
    const auto found = conns_.find(connection);
    const bool behind = found != conns_.end() && !found->second.waiting.empty();
    if (!behind) {
        if (trusted(connection, now, namedAtMs)) return AtOnce{true};
        if (waiting_ == 0 && !due_ && delay(now) == 0) return AtOnce{false};
    }
    Conn& c = conns_[connection];
    c.waiting.push_back(lookup);
    ++waiting_;
    if (!c.inTurn) {
        putInTurn(connection, c);
    } else if (c.light && c.waiting.size() > static_cast<size_t>(kLightConnection)) {
        // It holds many now: behind those that hold few.
        std::erase(light_, connection);
        c.light = false;
        heavy_.push_back(connection);
    }
    if (!due_) due_ = now + delay(now);
    return std::nullopt;
}

std::optional<LookupPace::Turn> LookupPace::next(qint64 now) {
    while (due_ && *due_ <= now) {
        const qint64 at = *due_;
        due_.reset();
        if (waiting_ == 0) continue;
        while (!light_.empty() || !heavy_.empty()) {
            std::deque<int>& in = !light_.empty() ? light_ : heavy_;
            const int connection = in.front();
            in.pop_front();
            const auto it = conns_.find(connection);
            if (it == conns_.end()) continue;
            Conn& c = it->second;
            if (c.waiting.empty()) {
                c.inTurn = false;
                continue;
            }
            Turn turn{connection, c.waiting.front(), at};
            c.waiting.pop_front();
            --waiting_;
            if (c.waiting.empty()) c.inTurn = false;
            else putInTurn(connection, c);
            return turn;
        }
        if (waiting_ > 0) due_ = at + delay(at);
    }
    return std::nullopt;
}

void LookupPace::account(int connection, qint64 at, bool trusted, bool failed) {
    if (!failed) return;
    window_.push_back(at);
    lastFailure_ = at;
    std::deque<qint64>& mine = conns_[connection].failures;
    mine.push_back(at);
    while (mine.size() > static_cast<size_t>(kTrustedFailures) + 1) mine.pop_front();
    if (trusted) trustedFailures_.push_back(at);
}

void LookupPace::made(const Turn& turn, bool noted, bool failed) {
    if (noted) account(turn.connection, turn.at, false, failed);
    if (waiting_ > 0) due_ = turn.at + delay(turn.at);
}

void LookupPace::answered(int connection, qint64 at, bool trusted, bool noted, bool failed) {
    if (noted) account(connection, at, trusted, failed);
}

void LookupPace::drop(int connection) {
    const auto it = conns_.find(connection);
    if (it == conns_.end()) return;
    waiting_ -= static_cast<int>(it->second.waiting.size());
    std::erase(light_, connection);
    std::erase(heavy_, connection);
    conns_.erase(it);
}

}  // namespace fuzzlink
