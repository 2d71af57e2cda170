#pragma once
// What the books should hold after every step of a fuzz input, predicted
// from the rules of money alone: a model of the session engine that follows
// what the rig does (the bytes each workstation sends, the ticks, drops,
// silences, time passing and the counter's steps) and keeps its own
// connections, sessions, counts, accounts and income rows. It never calls
// the server's booking: only the protocol's framing and readers of numbers.
//
// The rules it keeps:
// - an account changes only by entries, each applied once to the account as
//   it stands: a sale adds the time sold (to a credit below 0 taken as 0),
//   the deletion of a sale takes it off, and what a session used is taken
//   off (never below 0) when it is booked;
// - what a session used is read from each credit its workstation reports
//   while it runs (states 5 to 8) against the session's count: the credit
//   it counts from, the moment, and the sales pending for it (countReading
//   below); the use is booked by the half-second pass, by "ForceCardUpdate"
//   at once and by every close;
// - the ends of a session: its workstation ends it (the pass finds a state
//   below 5 after it ran, a new request or resume on the record), and its
//   count is marked ended (a running resume goes on from it); the server
//   closes it (a drop, silence), and the count stays for a resume; an ended
//   resume takes the time it reports used off once, and marks the count
//   booked (nothing resumes it);
// - a resume is taken only from the row's own computer, of a session not
//   ended and not settled, not held by another workstation; a stale
//   connection of the same workstation that holds it is dropped first;
// - rows get their names, times and ends, post-paid income rows their amount
//   due and billed time (never once the counter settled them), as the
//   sessions' documentation says.

#include "money_rules.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace fuzzlink {

// What a card or member may be asked for: the terms the request reads.
struct AccountTerms {
    QString login;     // members only: as the row holds it
    QString password;  // members only
    bool active = true;
    double expiry = 0;  // a day number; 0: none
    bool unlimited = false;
};

// Of a count: the reading of a credit c reported at t against the count C
// taken at T with the pending sales s1 … sn. `taken` sales were taken in,
// `used` spent, and the count is `count` from then on.
struct CountReading {
    int taken = 0;
    double used = 0;
    double count = 0;
};
CountReading countReading(double count, double countedAt, const QList<double>& pending, double reported, double at);

class MoneyModel {
public:
    // `seeded`: the books as the run starts; `livenessMs`: how long a
    // workstation may stay silent.
    MoneyModel(const Books& seeded, const QHash<Account, AccountTerms>& terms, double startDay, qint64 startMs,
               qint64 livenessMs);

    // A connection the server admitted; its number.
    int connect();
    // Bytes that connection sent, handled in one run over what it holds.
    void deliver(int connection, const QByteArray& bytes);
    // Its peer closed it.
    void drop(int connection);
    // The half-second tick: liveness, then the write-back pass.
    void tick();
    // The clocks move on.
    void advance(qint64 ms);
    // The counter's steps on the record of a connection (also one gone).
    void pay(int connection);
    void cancel(int connection);
    void sellAnHour(int connection);
    void deleteLastSale(int connection);

    // Whether the server should still hold the connection.
    bool isOpen(int connection) const;
    // The sale the counter would delete for that connection's account: its
    // income row, 0 when none.
    qint32 lastSale(int connection) const;

    // Where the books differ from the prediction, one text each.
    QStringList differences(const Books& actual) const;
    const Books& predicted() const { return books_; }

private:
    struct Record {
        bool connected = true;
        QByteArray buffer;
        qint16 state = 0;
        qint16 sessionType = 0;
        qint32 card = 0;
        QString login, password;
        QString computer, workstation, mac;
        double connectedTime = 0, offPeak = 0, disconnected = 0;
        float balance = 0;
        qint32 session = -1, sticky = -1;
        bool ran = false;
        bool deciding = false;  // a request is being decided
        qint64 lastStateMs = 0;
        double selfServiceCredit = 0;
        double startTime = 0;
        double unbooked = 0;  // used and not yet booked
    };
    struct Count {
        double count = 0;
        double at = 0;
        QList<std::pair<qint32, double>> pending;  // income row, time sold
        // Ended by its workstation (a running resume goes on from it), or
        // by a booked ended resume (nothing resumes it).
        enum End { None, Ended, Booked } end = None;
    };
    // The session's count is marked ended: what was pending stays with the
    // account.
    void markEnded(qint32 session, Count::End how);
    struct Stop {};  // the server's run over the input stops here

    double now() const;
    bool holds(const Record& r) const { return r.session > 0; }
    void handle(Record& r, const QByteArray& tag, const QByteArray& payload);
    void onComputerName(Record& r, const QStringList& f);
    void onSessionOpen(Record& r, const QStringList& f);
    void decide(Record& r);
    void open(Record& r, double credit);
    static void takeSession(Record& r);
    void onCredit(Record& r, double reported);
    void onResume(Record& r, const QStringList& f);
    void resumeEnded(Record& r, const QStringList& f, qint32 row);
    void resumeRunning(Record& r, const QStringList& f, qint32 row);
    void attach(Record& r, qint32 row);
    float storedAmount(qint32 session) const;
    static bool sameWorkstation(const Record& a, const Record& b);

    void book(Record& r);
    void writeFigures(const Record& r, bool ran);
    void writeAmount(qint32 session, std::optional<float> amount, double billed);
    void writeNamesIfNone(const Record& r);
    // The closes: by the server (the count stays), or by the workstation
    // (the count is marked ended).
    void closeByServer(Record& r);
    void endByWorkstation(Record& r);
    void closeRow(Record& r);
    void closeConnection(Record& r);

    // The in-use test: the first connected record holding a session on the
    // account (one whose credit is used up, state 8, only with the flag).
    Record* holder(qint16 type, qint32 card, const QString& login, const Record* except, bool countUsedUp = true);
    Account accountOf(const Record& r) const;
    bool settled(qint32 session) const;
    std::optional<qint32> incomeOf(qint32 session) const;
    void settle(int connection, bool paid);
    void debit(const Account& a, double used, bool unlimitedKeeps);

    Books books_;
    QHash<Account, AccountTerms> terms_;
    QHash<qint32, Count> counts_;
    std::vector<Record> records_;
    double startDay_;
    qint64 startMs_, ms_, livenessMs_;
    qint32 nextSession_ = 1, nextIncome_ = 1;
};

}  // namespace fuzzlink
