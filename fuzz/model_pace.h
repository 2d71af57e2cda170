#pragma once
// The model's own pace of card and member look-ups, written from what the
// throttle documents (server/lookup_throttle.h) for the one address every
// workstation of the rig comes from (127.0.0.1): which look-ups are made at
// once and which wait their turn, in which order the turns come and when.
// The model makes a look-up whose turn came, as the program does, with the
// books as they stand then; only the pace is kept here.
//
// - A look-up of a connection that has look-ups waiting goes behind them.
// - A regular of the café (its names and adapter opened a session with a
//   usable card or a member's right password) whose names and adapter
//   failed at most kTrustedFailures times in kQuietMs is looked up at once;
//   its failures count against those names and adapter only.
// - Any other is made at once when nothing waits, no turn is due and the
//   address is not slowed; else it waits.
// - The address is slowed from the look-up that finds kFreeFailures failures
//   or more in its last kWindowMs, until kQuietMs pass without a failure; a
//   turn then comes a second per failure in the window beyond the free ones
//   after the one before (at least 5 s, at most 10 s), else at once.
// - At its turn the connections take turns, one look-up each, by rank: those
//   that held at most kLightConnection when they were put in turn first,
//   among them the one whose own failures (not a regular's) in kQuietMs were
//   fewest then, each in the order it was put in turn; but the one put in
//   turn longest ago goes once kPassedOver turns went past it.
// - A look-up whose connection closed is never made.
// What one address cannot reach is left out: the café's shares of failures
// (they fill faster than one slowed address and a few regulars may fail),
// the ranking of addresses, and the bounds on what waits (an input is far
// too short).

#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <optional>

namespace fuzzlink {

// A look-up as it waits: a session request's (its kind and account, as
// asked), a balance enquiry's (with the password the record held then), or
// a session resume's (its fields, and since when it waited for an earlier
// connection of the same workstation, -1 when it did not, with the sessions
// its record had taken then).
struct Lookup {
    enum Kind { Request, Enquiry, Resume };
    Kind kind = Request;
    qint16 type = 0;
    qint32 card = 0;
    QString login, password;
    QStringList fields;
    qint64 heldUpSince = -1;
    quint64 takenBefore = 0;
};

class LookupPace {
public:
    static constexpr int kFreeFailures = 10;
    static constexpr qint64 kWindowMs = 60'000;
    static constexpr qint64 kStepMs = 1'000;
    static constexpr qint64 kMinDelayMs = 5'000;
    static constexpr qint64 kMaxDelayMs = 10'000;
    static constexpr qint64 kQuietMs = 600'000;
    static constexpr int kTrustedFailures = 3;
    static constexpr int kLightConnection = 2;
    static constexpr int kConnFailuresCounted = 16;
    static constexpr int kPassedOver = 3;

    // Asked on `connection` at `now` by a workstation whose names and adapter
    // are `regular` (empty: the café does not know them): made at once
    // (`regular` says how it counts: empty for any other), or kept to wait
    // (none).
    struct AtOnce {
        QString regular;
    };
    std::optional<AtOnce> ask(int connection, const Lookup& lookup, qint64 now, const QString& regular);

    // The next look-up whose turn has come by `now`: its connection, and the
    // moment its turn came (which its outcome counts at). Once made (or not:
    // its record gone), `made` says so.
    struct Turn {
        int connection = -1;
        Lookup lookup;
        qint64 at = 0;
    };
    std::optional<Turn> next(qint64 now);
    // `noted`: the look-up said whether it failed (an account held elsewhere
    // is no failure; a request for a session the record already holds says
    // nothing); `made` false when its connection was gone.
    void made(const Turn& turn, bool noted, bool failed);
    // A look-up made at once, as it ends.
    void answered(int connection, qint64 at, const QString& regular, bool noted, bool failed);

    // The connection closed: what it had waiting goes.
    void drop(int connection);
    int waiting() const { return waiting_; }

private:
    struct Conn {
        std::deque<Lookup> waiting;
        std::deque<qint64> failures;  // its last kConnFailuresCounted
        bool inTurn = false, many = false;
        int failed = 0;  // its failures within kQuietMs when put in turn
        quint64 order = 0;
    };
    qint64 delay(qint64 now);
    bool slowed(qint64 now) const { return slowed_ && lastFailure_ > now - kQuietMs; }
    bool trusted(const QString& regular, qint64 now) const;
    void putInTurn(int connection, Conn& c, qint64 now);
    void account(int connection, qint64 at, const QString& regular, bool failed);

    std::map<int, Conn> conns_;
    quint64 turnsGiven_ = 0;
    int passedOver_ = 0;
    int waiting_ = 0;
    std::optional<qint64> due_;  // the address's next turn
    std::deque<qint64> window_;  // its failures within kWindowMs
    qint64 lastFailure_ = 0;
    bool slowed_ = false;
    std::map<QString, std::deque<qint64>> regularFailures_;  // the last kTrustedFailures + 1 of each
};

}  // namespace fuzzlink
