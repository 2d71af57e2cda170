#pragma once
// What the books should hold after every step of a fuzz input, predicted
// from the rules of money alone: a model of the session engine that follows
// what the rig does (the bytes each workstation sends, the ticks, drops,
// silences, time passing and the counter's steps) and keeps its own
// connections, sessions, counts, accounts and income rows. It shares no
// code with the program: it reads what the workstations send with readers
// of its own (model_readers.h: tags, frames, fields, numbers, the code page,
// names as a row keeps them) and books by rules written from the sessions'
// documentation, so that a slip in the program's code passes through
// nothing the model uses (where that documentation states a step of the
// program, the allowance's sum and the times' room, the model takes the
// step: docs/link/fuzz-model.md says which, and why).
//
// The rules it keeps:
// - an account changes only by entries, each applied once to the account as
//   it stands: a sale adds the time sold (to a credit below 0 taken as 0),
//   the deletion of a sale takes it off, and what a session used is taken
//   off (never below 0) when it is booked;
// - what a session used is read from each credit its workstation reports
//   while it runs (states 5 to 8) against the session's count: the credit
//   it counts from, the time passed since (less the time its workstation
//   was still while its link was up), the link it is on and the sales
//   pending for it (model_reading.h); the use is booked by the
//   half-second pass, by "ForceCardUpdate" at once and by every close, with
//   the count written into session_counts and session_sales;
// - the pass tells a workstation that plays on an account the books show
//   empty to close ("SessionClose"), as it tells a refused running resume;
// - a stored count is read (a running resume) only when its figures are
//   ones a workstation could count; a sale handed to a session not ended
//   is not deleted while its workstation is connected, nor once it left
//   unless the operator confirms (and then, still pending, it stays pending
//   as a sale of nothing); a resume waits for its workstation's name;
// - the ends of a session: its workstation ends it (the pass finds a state
//   below 5 after it ran, a new request or resume on the record), and its
//   count is marked ended (a running resume goes on from it), and under
//   its kind's keep-credit constant of 0 its count comes off; the server
//   closes it (a drop, silence), and the count stays for a resume; an ended
//   resume takes the time it reports used off once, and marks the count
//   booked (nothing resumes it);
// - a resume is a look-up of the pace, as a request is, and one naming no
//   session, another computer's, or (ended) another kind or account is a
//   failure; it is taken only from the row's own computer, of a session not
//   ended and not settled, not held by another workstation; an earlier
//   connection of the same workstation that holds it is dropped first once
//   silent past the liveness limit, and while it still reports the resume
//   waits (at most that limit, then it is refused); a running resume of no
//   session is told to close;
// - a member's password is changed only by the connection whose log-on
//   opened the session it holds;
// - rows get their names, times and ends, post-paid income rows their amount
//   due and billed time (never once the counter settled them), as the
//   sessions' documentation says.

#include "damage.h"
#include "link_script.h"
#include "model_pace.h"
#include "model_reading.h"
#include "money_rules.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace fuzzlink {

// An answer to a session request or a balance enquiry: "SessionOK" or
// "SessionNOK", and its fields.
struct Answer {
    bool ok = false;
    QStringList fields;
};
// Where the answers a connection got differ from those predicted, one text
// each: their number, kind, and fields (numbers within rounding).
QStringList answersDiffer(const QList<Answer>& predicted, const QList<Answer>& sent);

// What a card or member may be asked for: the terms the request reads (its
// credit, expiry and unlimited play are the books').
struct AccountTerms {
    QString login;     // members only: as the row holds it
    QString password;  // members only
    bool active = true;
};

class MoneyModel {
public:
    // `seeded`: the books as the run starts; `livenessMs`: how long a
    // workstation may stay silent.
    MoneyModel(const Books& seeded, const QHash<Account, AccountTerms>& terms, double startDay, qint64 startMs,
               qint64 livenessMs);

    // A connection the server admitted, from `address`; its number.
    int connect(const QString& address);
    // Bytes that connection sent, handled in one run over what it holds.
    void deliver(int connection, const QByteArray& bytes);
    // Its peer closed it.
    void drop(int connection);
    // The half-second tick: liveness, then the write-back pass.
    void tick();
    // The clocks move on.
    void advance(qint64 ms);
    // The look-ups whose turn has come by now are made (the throttle's timer).
    void releaseDue();
    // Look-ups waiting their turn.
    int lookupsWaiting() const { return pace_.waiting(); }
    // The counter's steps on the record of a connection (also one gone).
    void pay(int connection);
    void cancel(int connection);
    void sell(int connection, const Sale& sold);
    // `confirmed`: the operator answers Yes to the question about a sale
    // handed to a session whose workstation left.
    void deleteLastSale(int connection, bool confirmed);
    // The program is killed and started again: the records and what they
    // held go unbooked; the opening of the database ends the rows left open
    // at their last write-back and counts the resumable sessions without a
    // count.
    void kill();
    // The program stops in order and starts again: no tick decides a resume
    // that waits for an earlier connection any more, so each is decided at
    // once, without a turn (the connected records first, in the order they
    // connected, then those whose connection went, in the order they went),
    // an earlier connection that has not reported since the resume began to
    // wait taken for a broken link, what was kept behind it handled; then
    // every connected record's session is closed as the server closes one
    // (the count stays for a resume); then the start as after a kill, on
    // books that the stop left with nothing open nor waiting.
    void stop();
    // The keep-credit constants of cards and members (false: 0, a session's
    // end clears its account) from now on.
    void keepCredit(bool card, bool member) {
        cardKeeps_ = card;
        memberKeeps_ = member;
    }
    // The café's time ratios ("Off peak ratio", "Disconnected/connected",
    // whole percents) from now on.
    void ratios(qint16 offPeak, qint16 disconnected) {
        offPeakRatio_ = offPeak;
        disconnectedRatio_ = disconnected;
    }
    // The options are saved: every workstation connected is sent the rates,
    // and those it had go out of force.
    void optionsSaved() { sentToAll(); }
    // The café's post-paid tariff of an hour is written at `price` (added
    // the first time): the rates in force for the bounds.
    void tariff(float price);
    // Where the rig damages a stored row for that connection's computer
    // (damage.h), and the damage there, in the books.
    DamageTarget damageTarget(int connection) const;
    void damage(Damage d, const DamageTarget& at);

    // The operator's end of use and pause, given from its tile to the record
    // of that connection while it is connected (model_carried.cpp).
    void endUse(int connection);
    void pauseSession(int connection);

    // "SessionClose" the server should have sent on that connection.
    int closesSent(int connection) const { return records_.at(connection).closesSent; }
    // The other commands of a session the rig counts on each connection, and
    // how many of one the server should have sent on it.
    static constexpr std::array<const char*, 3> kCountedCommands{"PauseWksn", "UnPauseWksn", "RechargeCard"};
    int sent(int connection, const char* command) const {
        return records_.at(connection).sent.value(QLatin1String(command));
    }
    // The answers to its requests and enquiries, in their order.
    const QList<Answer>& answers(int connection) const { return records_.at(connection).answers; }
    // Whether the server should still hold the connection.
    bool isOpen(int connection) const;
    // The sale the counter would delete for that connection's account: its
    // income row, 0 when none.
    qint32 lastSale(int connection) const;

    // Where the books differ from the prediction, one text each.
    QStringList differences(const Books& actual) const;
    const Books& predicted() const { return books_; }

private:
    // A sale handed to the session the record holds, as its count holds it.
    struct LiveSale {
        qint64 row = 0;  // in session_sales
        qint32 income = 0;
        double time = 0;
        qint64 link = 1;
        bool takenIn = false;
        bool dropped = false;
        // The count it was handed against: its moment, the use read and the
        // still time up to it.
        double anchorAt = 0, anchorUsed = 0, anchorStill = 0;
        bool pending() const { return !takenIn && !dropped; }
    };
    // The count of the session a record holds, as the server holds it
    // between its writes.
    struct Live {
        double count = 0, at = 0, uncounted = 0;
        std::optional<double> still;  // the moment a still stretch began
        qint16 stillState = 0;        // the state the record was in then
        bool stillByReport = false;   // a state report on this connection began it
        bool stateReported = false;   // a state was reported for the session (a state report, the resume)
        double seenAt = 0;            // when its stretch was last written as seen going on
        qint64 link = 1;
        double stillTotal = 0;  // still time of the stretches that ended, since the session began
        double usedTotal = 0;   // use read since the session began
        // What readings may take: `capTime` (the time from the record's
        // take to the count's moment, each stretch between two counts at the
        // fastest rate in force in it) and the time since, less `capUsed`; the
        // record took the session at `takenAt`.
        double capTime = 0, capUsed = 0, takenAt = 0;
        // A reading on this record's connection took the count (one it
        // kept while its resume waited among them: it came after the
        // break), not only the count it resumed from.
        bool countedHere = false;
        QList<LiveSale> sales;
        // The regular's key its use earns for, the use booked when it
        // began to, and when it was last looked at.
        QString earningFor;
        double earningFrom = 0, earningSeen = 0;
        bool dirty = false;  // changed since it was written
        bool nothingToCount() const;
    };
    struct Waiting {
        QStringList fields;
        qint64 arrivedMs = 0;
        quint64 takenBefore = 0;  // the sessions its record had taken as it began to wait
        double since = 0;         // the moment it began to wait
        // As last stored: the earlier connection holding its session has
        // reported since it began to wait.
        bool holderReported = false;
        bool cutShort = false;  // decided now, its wait cut short
        // The address of the earlier connection it waits for (none: it has
        // waited behind another resume only), and when that connection was
        // first found gone or silent (-1: not yet).
        QString holderAddress;
        qint64 holderDoneMs = -1;
    };
    struct Record {
        QString address;  // it came from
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
        std::optional<Live> live;
        bool toldEmpty = false;  // told to close for an empty account
        int closesSent = 0;
        QHash<QString, int> sent;  // the counted commands (kCountedCommands)
        QList<Answer> answers;
        QList<Waiting> waiting;  // resumes waiting for the computer's name
        // Resumes waiting for an earlier connection of the same workstation
        // that holds their session and still reports (since when each waits).
        QList<Waiting> heldUp;
        qint32 loggedOn = -1;  // the member session a log-on on this connection opened
        quint64 taken = 0;     // sessions taken (opened or resumed)
        int resumesInTurn = 0;  // resumes whose look-up waits its turn
        // What it reported on its session, or asked of one, while a resume
        // was undecided: each message's tag and payload, in order, and the
        // moment it came.
        struct Kept {
            QByteArray tag, bytes;
            double at = 0;
        };
        QList<Kept> kept;
        // Its connection went while a resume of it waited for an earlier
        // connection: it stands for the workstation until that resume is
        // decided, and the session it takes closes as of then.
        double goneAt = 0;
        // What the database holds of its waiting resumes and the reports
        // kept behind them (written by the pass, a resume that begins to
        // wait and the first end kept at once), decided by the next run
        // after a kill. (The server stores at most 4,096 messages a pass,
        // the first changed first: three workstations never reach it.)
        struct Stored {
            QList<Waiting> heldUp;
            QList<Kept> reports;
            double goneAt = 0;
            QString address, computer, workstation, mac;
        };
        std::optional<Stored> stored;
        bool keptChanged = false;
    };
    // What a look-up said of itself: whether it failed (`noted`: it said).
    struct Outcome {
        bool noted = false;
        bool failed = false;
    };
    // How sessions end and what follows from it (model_ends.cpp, written
    // from docs/sessions.md, "The ends of a session" and "Resume"): the
    // model's own memory of each end, as it saw the session end, never
    // forgotten; every rule that asks whether a session has ended, is over,
    // may still be resumed or keeps its adapter reads it.
    //
    // A session has ended when its workstation told the server so (it
    // reported a state below 5 after it ran, asked for another session or
    // resumed another on the same connection, sent an ended resume on the
    // connection that held it) or when an ended resume booked what it
    // reported; a session whose workstation never told the server it is
    // over (a lost link, a silence, a stop, a kill) has not ended.
    enum class EndedBy { ItsWorkstation, AnEndedResume };
    struct Ending {
        EndedBy by = EndedBy::ItsWorkstation;
        // The tables keep only its end (over, and a state tick or an opening
        // came since).
        bool onlyItsEnd = false;
    };
    QHash<qint32, Ending> endings_;
    bool hasEnded(qint32 session) const { return endings_.contains(session); }
    // The kinds whose end decides whether a resume is taken, and whose
    // tables keep only their end once over: card, member and post-paid. A
    // free or self-service session is resumed whatever its end.
    static bool endDecidesResumes(qint16 type) { return type == 1 || type == 2 || type == 4; }
    // A card, member or post-paid session that has ended: no running resume
    // of it is its workstation's.
    bool over(qint32 session) const;
    // No later session will be resumed in its place: a later row names its
    // computer (as the database compares names: ASCII letters without
    // case), or it names none (no resume finds it).
    bool goneOn(qint32 session) const;
    // A card, member or post-paid session that has not ended and that its
    // workstation may still report on: its row is open, or its computer has
    // not gone on. The rates the bounds keep and the opening's counts ask it.
    bool mayBeResumed(qint32 session) const;
    // The adapter of the workstation that opened or last resumed the
    // session, while the tables keep it: a card's or member's until only the
    // end of its session is kept; a post-paid session's, once over, while
    // its computer has not gone on (its workstation may come back for the
    // payment or the settlement); a free or self-service session's always.
    std::optional<QString> adapterOf(qint32 session) const;
    // The session ends, `by` whom: its count says so (a session without a
    // count gets one that says so), and what was handed to it goes (what
    // was pending stays with the account).
    void ended(qint32 session, EndedBy by);
    // The state tick's first step, and the opening: of every session over,
    // the tables keep only its end from now on (its count, its sales and a
    // card's or member's adapter gone).
    void onlyTheEndsOfSessionsOver();
    // The end as the tables write it (docs/database.md: 1 by its
    // workstation, 2 by a booked ended resume, 0 not ended).
    int endWritten(qint32 session) const;
    struct Stop {};  // the server's run over the input stops here

    double now() const;
    // While a kept report is handled, the moment it came: a count and a
    // state it reports are read as of then (never before the count read
    // against nor a still stretch going on, never after now): reportedAt.
    std::optional<double> keptAt_;
    std::optional<double> asOf_;  // now() while a kept report is read
    double reportedAt(const Live& k) const;
    bool holds(const Record& r) const { return r.session > 0; }
    // A message as it comes: one that reports on a session or asks for one
    // is kept while a resume of the connection is undecided, and what was
    // kept goes first once none is (handleKept); handleNow handles it.
    void handle(Record& r, const QByteArray& tag, const QByteArray& payload);
    void handleNow(Record& r, const QByteArray& tag, const QByteArray& payload);
    static bool resumeUndecided(const Record& r);
    // Before it, a connection's message is read with each field cut to its
    // first 4 KiB.
    static bool namedItself(const Record& r);
    void handleKept(Record& r);
    void onComputerName(Record& r, const QStringList& f);
    void onSessionOpen(Record& r, const QStringList& f);
    void onEnquiry(Record& r, const QString& payload);
    // A request's decision, and an enquiry's answer, on the books as they
    // stand; what the look-up said of itself.
    Outcome decide(Record& r);
    Outcome enquire(Record& r, const Lookup& asked);
    // A look-up whose turn came: a request the record has not since taken a
    // session over (a resume) is decided as asked, now.
    Outcome makeLater(Record& r, const Lookup& asked);
    // Why an account may not start a session (0: it may); an expired one
    // loses its credit and unlimited play.
    int verdict(qint16 type, const Account& a, const QString& password);
    void accept(Record& r, qint16 type, const Account& a);
    static void refuse(Record& r, int reason) { r.answers << Answer{false, {QString::number(reason)}}; }
    int indexOf(const Record& r) const { return static_cast<int>(&r - records_.data()); }
    void open(Record& r, double credit);
    void takeSession(Record& r);
    // A session's figures as its workstation reports them, bounded over the
    // whole session: the times together no more than the time since its
    // start (1 % and 5 s more), taken in the order connected, off-peak,
    // disconnected; a post-paid amount never below the one booked, nor above
    // the dearest post-paid tariff in force at any moment of the session
    // over its billed time (at the fastest ratios in force in it) and one
    // tariff's price (no tariff at any moment of it: only the ceiling).
    struct Figures {
        double connected = 0, offPeak = 0, disconnected = 0;
        std::optional<float> amount;
    };
    Figures boundedTimes(qint32 session, const Figures& reported) const;
    Figures bounded(qint32 session, const Figures& reported) const;
    // What an ended resume of a card or member session may book as used:
    // no more than the time since its stored count's moment (else its
    // row's last write-back, else its start) could take at the fastest
    // ratio in force at any moment since.
    double endedUse(qint32 session, double reported) const;
    // The end an ended resume gives its session: what it reports, between
    // the last moment its rows show it running (its start and times, its
    // stored count's moment) and now.
    double endedAt(qint32 session, double reported) const;
    void onCredit(Record& r, double reported);
    void onState(Record& r, qint16 state);
    // Still time: a stretch begins or ends as the workstation becomes still
    // or counts again (`byReport`: a state report made it so).
    void settleStill(Record& r, bool byReport);
    void endStill(Live& k, double at) const;
    double passed(const Live& k) const;
    double allowance(const Live& k) const;
    // The count's moment moves to `at`: the time since the last one joins
    // what readings may take, at the fastest ratio in force in it.
    void countAt(Live& k, double at) const;
    double billed(double connected, double offPeak, double disconnected) const;
    void use(Record& r, double used);
    void readAgain(Record& r);
    // The count the record takes from `credit`, now (the open, or in place
    // of a stored count not taken).
    Live take(const Record& r, double credit) const;
    // `seen`: the write says a stretch going on is seen now (every write
    // but the one that starts a count).
    void storeCount(qint32 session, const Live& k, bool seen = true);
    void writeCount(Record& r);
    void tellEmpty();
    void tellToClose(Record& r);
    // A resume is a look-up: made at once, or at its turn (makeLater).
    // `heldUpSince`: one that waited for an earlier connection, since when
    // (-1: one decided as it comes), and the sessions its record had taken
    // then.
    // `holderAddress`: the address of the earlier connection it waited for.
    void askResume(Record& r, const QStringList& f, qint64 heldUpSince = -1, quint64 takenBefore = 0,
                   const QString& holderAddress = {});
    Outcome onResume(Record& r, const QStringList& f, qint64 heldUpSince = -1, quint64 takenBefore = 0,
                     bool cutShort = false, const QString& holderAddress = {});
    // The moment (day number) of a moment of the program's clock (ms).
    double dayAt(qint64 ms) const;
    void decideWaiting(Record& r);
    // The earlier connection of the same workstation that holds the session
    // and still reports (within the liveness limit), if any.
    const Record* liveHolder(const Record& r, qint32 session) const;
    // Its first resume held up is due: its earlier connection has gone or
    // fallen silent (one from another address than that connection's a
    // liveness limit after that was first found, or at once when a
    // connection that reports took the session meanwhile), or it has waited
    // the limit while that connection reports.
    bool heldUpDone(Record& r);
    // The resume came from another address than the earlier connection it
    // waited for.
    static bool fromAnotherAddress(const Record& r, const QString& holderAddress);
    // Another record, connected or gone with its connection, has a resume of
    // the session waiting that comes from the address of the earlier
    // connection it waits for: the workstation back from its own address.
    bool homeResumeWaits(const Record& r, qint32 session) const;
    // False when the report names another kind or account than the row's
    // (a failed look-up).
    bool resumeEnded(Record& r, const QStringList& f, qint32 row);
    void resumeRunning(Record& r, const QStringList& f, qint32 row);
    // The stored count of a session a running resume takes, checked.
    Live storedCount(const Record& r, qint32 id, const std::optional<Live>& before);
    std::optional<double> replacedFrom(const Books::SessionRow& row, double storedAt) const;
    double soldAway(const Account& a, qint32 id, double from) const;
    void attach(Record& r, qint32 row);
    // The record took the session it holds (opened, resumed): its adapter
    // is the session's, and its held-up resumes go.
    void tookSession(Record& r);
    float storedAmount(qint32 session) const;
    static bool sameWorkstation(const Record& earlier, const Record& newcomer);

    // `stamp`: a stretch going on that the count does not write is written
    // as seen when 10 s have passed since (the pass and the closes; not
    // "ForceCardUpdate", which writes only a changed count).
    void book(Record& r, bool stamp = true);
    void writeFigures(const Record& r, bool ran);
    void writeAmount(qint32 session, std::optional<float> amount, double billed);
    void writeNamesIfNone(const Record& r);
    // The closes: by the server (the count stays), or by the workstation
    // (the count is marked ended).
    void closeByServer(Record& r);
    void endByWorkstation(Record& r);
    void closeRow(Record& r);
    void closeConnection(Record& r);
    // What waits behind a resume held up by an earlier connection, whatever
    // becomes of the connection that sent it (kept_resumes in the server):
    // `now` stores it at once (a resume that begins to wait, an end kept).
    void keptChanged(Record& r, bool now);
    void storeKept(Record& r);
    bool holderReportedSince(const Record& r, const Waiting& w) const;
    void connectionGone(Record& r);
    // Decides the record's held-up resumes now, without a turn (`cutShort`:
    // an earlier connection that has not reported since is taken for a
    // broken link), handles what was kept, and, its connection gone, closes
    // what it took.
    void decideHeldUpNow(Record& r, bool cutShort);
    void finishAway(Record& r);
    // The kept report that gives way past the 256 (-1: none), an end kept,
    // and a request (not a report).
    static qsizetype staleKept(const QList<Record::Kept>& kept);
    static bool keptEnd(const Record::Kept& k);
    static bool isKeptRequest(const QByteArray& tag);
    std::vector<int> away_;  // records whose connection went, in that order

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
    std::vector<Record> records_;
    double startDay_;
    qint64 startMs_, ms_, livenessMs_;
    qint32 nextSession_ = 1, nextIncome_ = 1;
    qint64 nextSaleRow_ = 1;
    bool cardKeeps_ = true, memberKeeps_ = true;
    qint16 offPeakRatio_ = 100, disconnectedRatio_ = 100;
    // The rates the bounds read, as the café's workstations were sent them
    // (the table rates_in_force): each change noted as it is written (a
    // tariff) or sent to all (the options saved, the opening), in force until
    // every workstation has been sent the next (`until`).
    struct Rates {
        qint16 offPeak = 100, disconnected = 100;
        std::optional<double> perDay;  // the dearest post-paid tariff's price a day
        double price = 0;              // and the dearest price of one
        bool operator==(const Rates&) const = default;
        double fastest() const;
    };
    struct RateChange {
        Rates rates;
        double since = -std::numeric_limits<double>::infinity();  // noted then
        std::optional<double> until;
    };
    std::optional<float> tariffPrice_;  // the rig's one post-paid tariff, an hour
    std::vector<RateChange> rates_{RateChange{}};
    Rates currentRates() const;
    void noteRates();
    void sentToAll();
    // Each rate's fastest or dearest in force at any moment from `from` to
    // `to`: a stretch is bounded by what was in force in it, not after it (a
    // report kept while a resume waited is read as of the moment it came,
    // and a ratio saved since had not been sent to it then).
    Rates ratesIn(double from, double to) const;
    Rates ratesSince(double from) const { return ratesIn(from, now()); }
    double fastestIn(double from, double to) const { return ratesIn(from, to).fastest(); }
    LookupPace pace_;
    // The adapter of the workstation that opened or last resumed each
    // session (or first reported after it took the session without one),
    // kept with the session across a restart; adapterOf() says how long the
    // tables keep it.
    QHash<qint32, QString> adapters_;
    // The café's regulars (kept across a kill), by their names, adapter and
    // address: the day each became one, the day of its last session that
    // booked ten minutes, its days, and the account that made it.
    struct Regular {
        double since = 0, last = 0;
        int days = 0;
        QString account;
    };
    QHash<QString, Regular> regulars_;
    static QString regularKey(const Record& r);
    QString regularOf(const Record& r) const;
    void noteRegular(Record& r);

    // The opening's count for the latest row of each computer that is a card
    // or member session without one.
    void countResumableSessions();

    // The operator's commands while a resume waits (model_carried.cpp,
    // written from docs/sessions.md, "The operator's commands while a
    // resume waits"). A record is waited for while a resume of the session
    // it holds, sent by another connection of its workstation (connected,
    // or gone with its connection), waits for it, and it has not reported
    // since any such wait began.
    bool waitedFor(const Record& r) const;
    // An end of use or a pause given to a record waited for is carried for
    // its session (the end of use, else the last pause given), stored at
    // once and kept across a kill; kept as given to the record it was given
    // or last sent to (`givenTo`, of this run; -1 none), since `givenMs`.
    struct Carried {
        bool close = false;
        QString pause;  // the last pause command given
        int givenTo = -1;
        qint64 givenMs = 0;
    };
    QMap<qint32, Carried> carried_;  // by session
    // A sale to the account of a session whose record is waited for: in
    // the account at once, handed to the session later (`soldWhile`: the
    // record waited for, this run; -1 none).
    struct CarriedSale {
        qint32 income = 0, session = 0;
        double time = 0;
        int soldWhile = -1;
        qint64 givenMs = 0;
    };
    std::vector<CarriedSale> carriedSales_;  // in the order sold
    void give(Record& r, const char* command);
    // The record that holds the session on a connection (none: away).
    Record* holderOf(qint32 session);
    // It has taken the session, handled what it kept, is waited for by no
    // one and plays it (5 or more): what is carried is done on it.
    bool takenAndPlaying(const Record& r) const;
    // A session its workstation may still come back to: not ended, its
    // computer not gone on.
    bool resumableAway(qint32 session) const;
    // The state tick (after the resumes it decides), and the stop (once the
    // waits are cut short: nothing it cannot do yet is let go): what is
    // carried is done on the connection that holds the session and is
    // heard from, or let go once the session can be resumed no more.
    void deliverCarried(bool stopping);
    void sendCarried(Record& h, const Carried& c);
    // A sale handed to the session the record holds: pending for its count,
    // against the count as it stands, on its link; "RechargeCard" sent.
    void handSale(Record& h, qint32 income, double time);
    // A record whose connection went while its resume waited, its resume
    // decided: the pause carried for the session it took goes with it; the
    // end of use carried for it is left to closeCarriedUndelivered.
    void carriedAway(Record& r);
    // What becomes of an end of use carried for the session the record
    // holds that its workstation cannot have answered: the record is one
    // whose connection went while its resume waited (its resume decided
    // now, after a kill too), or the connection that took the session at
    // an orderly stop (model_carried.cpp says what each does). True when it
    // ended the session: the close is done, and its caller lets it go.
    bool closeCarriedUndelivered(Record& r);
};

}  // namespace fuzzlink
