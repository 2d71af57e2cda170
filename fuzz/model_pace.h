#pragma once
// The model's own pace of card and member look-ups, written from what
// docs/link/lookups.md says the throttle does, for the addresses the rig's
// workstations come from (127.0.0.1 on): which look-ups are made at once and
// which wait their turn, in which order the turns come and when. The model
// makes a look-up whose turn came, as the program does, with the books as
// they stand then; only the pace is kept here. The rules, each as the docs
// state it ("lookups.md" headings in brackets):
//
// - [The pace of an address] An address's failures of the last minute count
//   for its pace. It is slowed from the look-up (asked, or at its turn) that
//   finds ten or more, until ten minutes pass without a failure of it. A
//   slowed address's turn comes a second for each failure of its last
//   minute from the tenth on after the one before, at least 5 s and at most
//   10 s; an address that is not slowed has no delay.
// - [The connections of an address] At an address's turn its connections
//   take turns, one look-up each: first those that held at most two look-ups
//   when they came into turn, among them the one whose own failures in the
//   last ten minutes were fewest then, each in the order it came into turn;
//   but the one in turn longest goes once three turns went past it. A
//   connection with look-ups left comes into turn again, behind the others.
// - [The café's bound] The café's failures come from two shares, each
//   filled one failure at a time up to what it holds at most: its regulars'
//   (20 at most, one every 3 s) and the others' (40 at most, one every
//   1.5 s). A failure of a regular made ahead of the pace spends one of the
//   regulars'; any other failure one of the others'.
// - [Regular workstations] A regular (the names and adapter of a workstation
//   the café knows) whose names and adapter failed at most three times in
//   the last ten minutes is looked up at once while the regulars' share and
//   its address's regulars (7 at most, one every 20 s) each have a failure;
//   its failure then spends one of each, and counts against its names and
//   adapter and its address's pace, not against its connection. Else its
//   look-up is any other.
// - Any other look-up is made at once when its connection has nothing
//   waiting, its address has nothing waiting and no turn under way, the
//   address has no delay and the others' share has a failure; else it
//   waits, behind what its connection has waiting. An address that comes to
//   wait with no turn under way is given its turn its delay from then.
// - [The café's turns] An address whose turn has come waits for the café's
//   (in the order the turns were given, those given the same moment in the
//   order they were given), with its rank then: 0 when it holds at most two
//   look-ups and had no failure in the last ten minutes, 1 when it had at
//   most three, 2 for the others that are not slowed, 3 for the slowed ones.
//   The café's turns go by rank (then in the order they came) and by age
//   (the address that has waited longest) in turn, each when the others'
//   share has a failure, at the later of that moment and the address's own.
//   An address whose look-ups all went with their connections loses its turn
//   as it comes; the next turn after a look-up made comes its delay from the
//   moment it was made.
// - A look-up whose connection closed is never made.
// What the rig cannot reach is left out: the bounds on what waits (an input
// is far too short), the table of addresses (the rig's are few), and the
// operator's alarm (the status bar and the log, which the rules of money
// do not read).

#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <optional>
#include <vector>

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
    QString holderAddress;
};

class LookupPace {
public:
    // Asked on `connection` from `address` at `now` by a workstation whose
    // names and adapter are `regular` (empty: the café does not know them):
    // made at once (`regular` says how it counts: empty for any other
    // look-up), or kept to wait (none).
    struct AtOnce {
        QString regular;
    };
    std::optional<AtOnce> ask(int connection, const QString& address, const Lookup& lookup, qint64 now,
                              const QString& regular);
    // A look-up made at once, as it ends: `noted`, it said whether it failed.
    void answered(int connection, const QString& address, qint64 at, const QString& regular, bool noted, bool failed);

    // The next look-up whose turn has come by `now`: its connection, and the
    // moment its turn came (which its outcome counts at). Once made (or not:
    // its record gone), `made` says what it said.
    struct Turn {
        int connection = -1;
        QString address;
        Lookup lookup;
        qint64 at = 0;
    };
    std::optional<Turn> next(qint64 now);
    void made(const Turn& turn, bool noted, bool failed);

    // The connection closed: what it had waiting goes.
    void drop(int connection);
    int waiting() const;

private:
    // Failures filled one every `every` ms up to `most`, kept as the time
    // filled (a failure is `every` of it).
    struct Share {
        qint64 every, most, filled;
        std::optional<qint64> upTo;
        Share(int failures, qint64 everyMs) : every(everyMs), most(failures * everyMs), filled(most) {}
        void fillTo(qint64 now);
        // When a failure is there, as of `now`.
        qint64 hasOneAt(qint64 now);
        void spend(qint64 at);
    };
    enum class Turning { None, Given, Waiting, Made };
    struct Address {
        std::vector<qint64> failures;  // within ten minutes
        std::optional<qint64> lastFailure;
        bool slowed = false;
        Share regulars{7, 20'000};
        Turning turning = Turning::None;
        qint64 turnAt = 0;      // Given: its moment; Waiting: the moment it came
        quint64 givenAs = 0;    // Given: the order its moment was given in
        int rank = 0;           // Waiting
        quint64 cameAs = 0;     // Waiting: the order it came in
        quint64 inTurnGiven = 0;
        int passedOver = 0;
        int holding = 0;        // look-ups waiting
    };
    struct Connection {
        QString address;
        std::deque<Lookup> waiting;
        std::vector<qint64> failures;  // its own, within ten minutes
        bool inTurn = false, heldMany = false;
        int failedThen = 0;
        quint64 cameIntoTurn = 0;
    };

    Address& addressOf(const QString& address) { return addresses_[address]; }
    qint64 delayOf(Address& a, qint64 now);
    int lastMinute(const Address& a, qint64 now) const;
    int lastTenMinutes(const std::vector<qint64>& failures, qint64 now) const;
    bool trusted(const QString& regular, qint64 now) const;
    void wait(int connection, const QString& address, const Lookup& lookup, qint64 now);
    void comeIntoTurn(Connection& c, Address& a, qint64 now);
    void give(Address& a, qint64 at);
    void count(int connection, const QString& address, qint64 at, const QString& regular, bool failed);

    std::map<QString, Address> addresses_;
    std::map<int, Connection> connections_;
    std::map<QString, std::vector<qint64>> regularFailures_;
    Share regularsShare_{20, 3'000}, othersShare_{40, 1'500};
    quint64 given_ = 0, came_ = 0;
    bool byAgeNext_ = false;
};

}  // namespace fuzzlink
