// A reconnected workstation reports the session it had: still running (the
// record is attached to the journal row again, with the session's count) or
// ended while it was away (the row gets its final figures and the account is
// debited once).
#include "server/session_engine.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/logger.h"
#include "core/records.h"
#include "core/resources.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/connection_log.h"
#include "server/kept_resumes.h"
#include "server/link_dispatch.h"
#include "server/link_send.h"
#include "server/lookup_throttle.h"
#include "server/passing_notices.h"
#include "server/protocol.h"
#include "server/session_adapters.h"
#include "server/session_booking.h"
#include "server/session_payment.h"
#include "server/session_support.h"
#include "server/session_writeback.h"
#include "server/workstation_server.h"

#include <vector>

namespace {

using namespace sessionsupport;

const QString kProcText = QStringLiteral("modFunctions.subSessionResumeError");

const QString& field(const QStringList& fields, int i) {
    if (i >= fields.size()) throw AppError(9, QStringLiteral("Subscript out of range"));
    return fields.at(i);
}

// The row as the rules of booking read it, and its end and times.
struct SessionRow : booking::ResumedRow {
    std::optional<double> dateEnd;
    double connected = 0, connectedOffPeak = 0, disconnected = 0;
};

std::optional<SessionRow> readSession(qint32 id) {
    dbdetail::requireOpen(rsJournSessions);
    auto s = dbMain.cached(QStringLiteral(
        "SELECT ID, card_id, client_login, date_start, type, computer_name, date_end, time_connected, "
        "time_connected_offpeak, time_disconnected FROM journ_sessions WHERE ID = ?"));
    s->bindAll(id);
    if (!s->next()) return std::nullopt;
    SessionRow r;
    r.id = s->int32(0);
    r.card = s->int32(1);
    r.login = s->text(2);
    r.start = s->real(3);
    r.type = static_cast<qint16>(s->int32(4));
    r.computer = s->text(5);
    if (!s->isNull(6)) r.dateEnd = s->real(6);
    r.connected = s->real(7);
    r.connectedOffPeak = s->real(8);
    r.disconnected = s->real(9);
    return r;
}

// The amount due a post-paid session's income row holds.
float storedAmount(qint32 sessionId) {
    return dbMain.scalar(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ? AND Type = 1"), sessionId)
        .toFloat();
}

// Why a resume is not taken (`why` empty when it is), and whether it named
// what is not the workstation's (no such session, another computer's, of
// another kind or on another account): a failed look-up, counted as a
// wrong card or password is.
struct Ignored {
    QString why;
    bool failed = false;
};

// The same computer as an `earlier` connection: by the MAC address; by the
// computer name only where the earlier one reported no adapter. A newcomer
// that reports none is never the same as one that reported its adapter: the
// name is all it proves.
bool sameWorkstation(const clsWorkstation& earlier, const clsWorkstation& newcomer) {
    if (!earlier.ComputerMacAddress.isEmpty())
        return earlier.ComputerMacAddress == newcomer.ComputerMacAddress;
    return !earlier.ComputerName.isEmpty() && earlier.ComputerName.compare(newcomer.ComputerName, Qt::CaseInsensitive) == 0;
}

// A resume from another adapter than the one the session's workstation
// reported as it opened or last resumed it (or from none) is not that
// workstation's: an empty text when it may be.
QString otherAdapter(const clsWorkstation& w, qint32 rowId) {
    const std::optional<QString> known = sessionadapters::of(rowId);
    if (!known || *known == w.ComputerMacAddress) return {};
    return w.ComputerMacAddress.isEmpty() ? QStringLiteral("the session's workstation reported an adapter, this one none")
                                          : QStringLiteral("the session's workstation reported another adapter");
}

bool holdsRow(const clsWorkstation& w, qint32 rowId) { return w.SessionID == rowId || w.StickySessionID == rowId; }

// An earlier connection of the same workstation that holds the row and still
// reports (within the liveness limit): a live workstation, whose session is
// not taken from it. A workstation whose link broke may come back before the
// server has noticed that its old connection is dead (both sides wait for
// the heartbeat limit); that connection has stopped reporting, and falls
// silent past the limit at most that long after the break.
std::shared_ptr<clsWorkstation> liveHolder(const clsWorkstation& w, qint32 rowId, qint64 now) {
    for (const auto& e : colWorkstations) {
        const clsWorkstation& other = *e.item;
        if (&other != &w && holdsRow(other, rowId) && sameWorkstation(other, w) &&
            !WorkstationServer::silentPastLiveness(other, now))
            return e.item;
    }
    return nullptr;
}

// The earlier connection has reported since the resume began to wait: it
// is alive, where one whose link broke says nothing more.
bool reportedSince(const clsWorkstation& holder, const clsWorkstation::ResumeWait& wait) {
    return wait.SinceMs >= 0 && holder.LastStateUpdateMs > wait.SinceMs;
}

// The earlier connections of the same workstation that hold the row, none of
// them reporting any more: each is dropped as the liveness check would drop
// it, which closes the row, so that the resume attaches the session to the
// new record instead of leaving the customer's session unbilled. False when
// the resuming record is gone afterwards (the close may let other handlers
// run).
bool dropSilentHolders(clsWorkstation& w, qint32 rowId, QString& earlierAddress) {
    WorkstationServer* server = WorkstationServer::instance();
    if (!server) return true;
    std::vector<std::shared_ptr<clsWorkstation>> silent;
    for (const auto& e : colWorkstations) {
        const clsWorkstation& other = *e.item;
        if (&other != &w && holdsRow(other, rowId) && sameWorkstation(other, w)) silent.push_back(e.item);
    }
    if (earlierAddress.isEmpty() && !silent.empty()) earlierAddress = silent.front()->PeerAddress;
    for (const auto& old : silent) {
        if (colWorkstations.item(old->Key) != old) continue;  // gone meanwhile
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: session %1 resumed by %2; the same "
                                                       "workstation's earlier connection %3, silent past the liveness "
                                                       "limit, is dropped")
                                            .arg(rowId)
                                            .arg(connectionlog::named(w), connectionlog::named(*old)));
        server->wskServ_Close(WorkstationServer::indexOf(*old));
    }
    return silent.empty() || sessionengine::isConnected(w) || w.GoneAt > 0;
}

// The resume waits for an earlier connection of the same workstation that
// holds its session and still reports (`holder`; none: it waits behind the
// connection's resumes that wait so). Nothing is sent: the peer learns
// nothing of the session or its account meanwhile. One past those that may
// wait is ignored, as the waiting ones may still take the session.
void holdUp(clsWorkstation& w, const QStringList& f, clsWorkstation::ResumeWait wait, const clsWorkstation* holder) {
    if (holder && wait.HolderAddress.isEmpty()) wait.HolderAddress = holder->PeerAddress;
    if (w.ResumesAwaitingHolder.size() >= sessionengine::kMostResumesAwaitingHolder) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: a resume by %1 ignored: %2 resumes "
                                                       "wait for an earlier connection of the same workstation already")
                                            .arg(connectionlog::named(w))
                                            .arg(sessionengine::kMostResumesAwaitingHolder));
        return;
    }
    w.ResumesAwaitingHolder.push_back({f, wait});
    keptresumes::changed(w, true);
    if (holder)
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: resume of session %1 by %2 waits: "
                                                       "the same workstation's earlier connection %3 holds it and still "
                                                       "reports")
                                            .arg(f.value(2), connectionlog::named(w), connectionlog::named(*holder)));
}

// Another connected workstation holds the row, or, where no adapter of the
// session's workstation is known (a session of an earlier version), is the
// row's computer from another adapter and was connected first (the
// workstation that was there is taken for the row's; a later one of that
// name is not): an empty text when none does.
QString heldElsewhere(const clsWorkstation& w, const SessionRow& row) {
    const bool adapterKnown = sessionadapters::of(row.id).has_value();
    for (const auto& e : colWorkstations) {
        const clsWorkstation& other = *e.item;
        if (&other == &w) continue;
        if (holdsRow(other, row.id)) return QStringLiteral("the session is held by ") + connectionlog::named(other);
        if (!adapterKnown && other.Connection < w.Connection &&
            other.ComputerName.compare(row.computer, Qt::CaseInsensitive) == 0 && !sameWorkstation(other, w))
            return QStringLiteral("its computer is connected as ") + connectionlog::named(other);
    }
    return {};
}

// Another record, connected or gone with its connection, has a resume of
// the session waiting that comes from the address of the earlier connection
// it waits for: the workstation back from its own address, whose resume
// goes first (a wait cut short decides the records in the order they
// came).
bool homeResumeWaits(const clsWorkstation& w, qint32 rowId) {
    const auto waits = [&](const clsWorkstation& other) {
        if (&other == &w) return false;
        for (const auto& r : other.ResumesAwaitingHolder)
            if (r.Fields.value(2).toInt() == rowId && !sessionengine::fromAnotherAddress(other, r.Wait) &&
                !r.Wait.HolderAddress.isEmpty())
                return true;
        return false;
    };
    for (const auto& e : colWorkstations)
        if (waits(*e.item)) return true;
    for (const auto& gone : keptresumes::waitingAwayRecords())
        if (waits(*gone)) return true;
    return false;
}

// The record names the row's session again: its kind, start and account as
// the row has them, on account records of its own (nothing of an earlier
// session's account stays on the record), and its booking figures from none.
void attach(clsWorkstation& w, const SessionRow& row) {
    w.SessionID = w.StickySessionID = row.id;
    w.SessionType = row.type;
    w.StartTime = row.start;
    w.CurrentCard = std::make_shared<clsCard>();
    w.CurrentClient = std::make_shared<clsClient>();
    w.CurrentCard->ID = row.card;
    w.CurrentClient->login = row.login;
    w.UnlimitedPlay = false;
    sessionengine::tookSession(w);
}

// A record that holds no session is attached to a post-paid session whose
// ended resume was booked, for the payment only: no SessionID, so that no
// pass closes its row again.
void attachForPayment(clsWorkstation& w, const SessionRow& row) {
    if (sessionengine::holdsSession(w) || w.StickySessionID == row.id) return;
    w.StickySessionID = row.id;
    w.SessionType = 1;
    w.StartTime = row.start;
    w.UserBalance = w.BookedBalance = storedAmount(row.id);
}

// The row's moments as the rules of booking read them.
booking::RowMoments momentsOf(const SessionRow& row) {
    return {row.start, row.dateEnd, row.start + row.connected + row.connectedOffPeak + row.disconnected};
}

void resumeRunning(clsWorkstation& w, const QStringList& f, SessionRow row) {
    const qint16 state = protocol::readInt16(field(f, 0));
    const bool sameConnection = w.SessionID == row.id;
    const clsSessionCount before = w.Counted;  // on the same connection, its stretch and allowance go on
    if (sameConnection) {
        // The record holds this very session: what the workstation reported
        // since the last pass is booked first, as its close would book it, so
        // that the stored credit and times read below are not ones it has
        // spent or run since.
        if (const auto held = sessionwriteback::heldRow(w)) {
            sqlite::Transaction tr(dbMain);
            booking::writeFinal(w, *held);
            tr.commit();
        }
        if (auto booked = readSession(row.id)) row = std::move(*booked);
    } else if (!sessionengine::endHeldSession(w)) {
        return;
    }
    attach(w, row);
    // A request the workstation sent after this resume, whose look-up waits
    // its turn behind it, opens nothing over the session (link_dispatch): it
    // is under way no more, so that the in-use tests, which pass over a
    // request under way, see the session's account held here.
    w.AuthenticationInProgress = false;
    w.State = state;
    // The account of the row's own kind, with its stored credit, shown until
    // the workstation's next report.
    if (row.type == 2) {
        if (const auto card = readCard(row.card)) {
            copyDetails(*card, *w.CurrentCard);
            w.CurrentCard->TimeCredit = card->timeCredit;
            w.UnlimitedPlay = card->unlimited;
        }
    } else if (row.type == 4) {
        if (const auto client = readClient(row.login)) {
            copyDetails(*client, *w.CurrentClient);
            w.CurrentClient->TimeCredit = client->timeCredit;
            w.UnlimitedPlay = client->unlimited;
        }
    } else if (row.type == 5) {
        w.SelfServicePrePaid->login = w.Key;
    }
    booking::takeSession(w);
    booking::resumeCount(w, !sameConnection, momentsOf(row), sameConnection ? &before : nullptr);  // as last booked
    w.SessionRan = true;  // the workstation says it runs
    // The session's own figures, which a close before the next report writes
    // back unchanged.
    w.ConnectedTime = row.connected;
    w.ConnectedTimeOffPeak = row.connectedOffPeak;
    w.DisconnectedTime = row.disconnected;
    if (row.type == 1) w.UserBalance = w.BookedBalance = storedAmount(row.id);
}

// A running session that a resume from another address than its earlier
// connection's took, none from that address having come within the further
// wait: a workstation given a new address, or one that named it from
// elsewhere. The operator is told, in the log and the status bar.
void sayMoved(const clsWorkstation& w, qint32 session, const QString& from) {
    modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: session %1 moves from %2 to %3: no "
                                                   "connection from its earlier connection's address resumed it")
                                        .arg(session)
                                        .arg(from, connectionlog::named(w)));
    guardLog(QStringLiteral("modFunctions.subSessionResume (moved notice)"), [&] {
        const QString name = w.WorkstationName.isEmpty() ? w.ComputerName : w.WorkstationName;
        passingnotices::show(QStringLiteral("MOVED_") + QString::number(session),
                             modFunctions::funLoadResString(11193, name, from, w.PeerAddress), 3, true);
        return true;
    });
}

// Nothing ignored when the ended session was written, else why not.
Ignored resumeEnded(clsWorkstation& w, const QStringList& f, SessionRow row) {
    using protocol::readDay;
    booking::PostPaidFigures reported{readDay(field(f, 5)), readDay(field(f, 6)), readDay(field(f, 7)), std::nullopt};
    const double reportedEnd = readDay(field(f, 8));
    const QString& kind = f.at(3);

    // Of the row's own kind only: another kind's branch would write the row's
    // times and end and debit no account (or, post-paid, attach the record
    // for a payment as a session the row is not).
    if (kind != QString::number(row.type)) return {QStringLiteral("the session is of another kind"), true};
    // A post-paid session that has ended (its workstation ended it, or its
    // ended resume was booked) changes no more but at the counter: the
    // report writes nothing (a card's or member's is booked once whatever
    // its end: bookEnded below); a record that does not hold the session is
    // attached for the payment only.
    if (kind == QLatin1String("1") && booking::ended(row.id)) {
        attachForPayment(w, row);
        return {QStringLiteral("the session has ended")};
    }
    double used = 0;
    std::optional<float> amount;
    if (kind == QLatin1String("2") || kind == QLatin1String("4")) {
        const QString& account = field(f, 9);
        used = readDay(field(f, 10));
        const bool ours = kind == QLatin1String("2")
                              ? protocol::isNumeric(account) && protocol::readInt32(account) == row.card
                              : account.compare(row.login, Qt::CaseInsensitive) == 0;
        if (!ours) return {QStringLiteral("the account is not the session's"), true};
    } else if (kind == QLatin1String("1")) {
        amount = booking::amountDue(w, field(f, 9));
    }
    // The record holds this very session: its workstation ends it here, and
    // what it reported on this connection is booked; the report adds nothing.
    if (w.SessionID == row.id) {
        if (!sessionengine::endHeldSession(w)) return {};
        if (auto closed = readSession(row.id)) row = std::move(*closed);
    }

    sqlite::Transaction tr(dbMain);
    // What it used, its times, a post-paid session's amount and its end, only
    // as far as the time the session's rows show could have passed allows.
    reported.amount = amount;
    const booking::BookedFigures booked = booking::bookedFigures(row.id);
    const booking::PostPaidFigures figures = kind == QLatin1String("1")
                                                 ? booking::boundedPostPaid(booked, reported, appclock::nowDay())
                                                 : booking::boundedTimes(booked, reported, appclock::nowDay());
    const double usedReported = used;
    if (used > 0) used = booking::endedUse(row.id, momentsOf(row), row.type, row.card, row.login, used);
    const double end = booking::endedAt(row.id, momentsOf(row), row.type, row.card, row.login, reportedEnd);
    if (!booking::bookEnded(row.id, row.type, row.card, row.login, used))
        return {QStringLiteral("the session's end is booked already")};
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET time_connected = ?, time_connected_offpeak = ?, "
                              "time_disconnected = ?, date_end = ? WHERE ID = ?"),
               figures.connected, figures.offPeak, figures.disconnected, end, row.id);
    if (kind == QLatin1String("1"))
        booking::writeAmount(row.id, figures.amount,
                             booking::billedTime(figures.connected, figures.offPeak, figures.disconnected));
    addEvent(EventTypeCode::SessionResumed, row.id, kind == QLatin1String("2") ? row.card : 0,
             kind == QLatin1String("4") ? row.login : QString(), 0, label(10683, w),
             EventTypeCode::level(EventTypeCode::SessionResumed));
    tr.commit();
    booking::sayEndedNotTaken(w, row.id,
                              {reported.connected + reported.offPeak + reported.disconnected, usedReported, reportedEnd},
                              {figures.connected + figures.offPeak + figures.disconnected, used, end});
    if (kind == QLatin1String("1")) {
        if (amount && figures.amount && *figures.amount != *amount)
            booking::sayAmountNotTaken(w, row.id, *amount, *figures.amount);
        // Attached again for the payment only, so that the operator can take
        // it, and no report of the workstation's changes what was booked; a
        // session the record still holds is ended first, not left open.
        if (sessionengine::holdsSession(w) && !sessionengine::endHeldSession(w)) return {};
        attachForPayment(w, row);
    }
    return {};
}

}  // namespace

namespace modFunctions {

void subSessionResume(clsWorkstation& w, const QStringList& f, const clsWorkstation::ResumeWait& heldUp) {
    guardRaise(kProcText, [&] {
        if (!blnDBOpen) return;
        // Behind the resumes of this connection that wait for an earlier
        // one, in the order they came.
        if (heldUp.SinceMs < 0 && !w.ResumesAwaitingHolder.isEmpty())
            return holdUp(w, f, {appclock::monotonicMs(), w.SessionsTaken, appclock::nowDay(), false, {}}, nullptr);
        // The workstation has taken a session since this resume began to
        // wait: it has moved on, and the resume would end what it plays now
        // (booked on another account, or on none). Nothing is sent: a
        // "SessionClose" would end that session.
        if (heldUp.SinceMs >= 0 && heldUp.SessionsTakenBefore != w.SessionsTaken) {
            modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: resume of session %1 by %2 "
                                                           "ignored: the workstation took a session since it waited")
                                                .arg(f.value(2), connectionlog::named(w)));
            return;
        }
        const qint32 id = protocol::readInt32(field(f, 2));
        const QString& branch = field(f, 1);
        const qint16 kindNumber = protocol::readInt16(field(f, 3));
        const bool running = branch == QLatin1String("1");
        const bool books = running || branch == QLatin1String("0");
        auto row = readSession(id);
        // A session that does not exist, one that ran on another computer
        // or on another adapter (as far as this run knows), and one its
        // workstation cannot be resuming are alike to the peer: refused (a
        // running resume is told to close) and counted as a failed look-up.
        // Checked before an earlier connection of the same workstation is
        // looked at: a peer that is not the row's workstation holds up and
        // drops nothing.
        booking::ResumeRefusal refusal;
        Ignored ignored;
        // The wait, with the address of the earlier connection it was for.
        clsWorkstation::ResumeWait wait = heldUp;
        if (!row) {
            ignored = {QStringLiteral("no such session"), true};
        } else {
            refusal = booking::resumeRefusal(w, *row, running);
            // Another adapter is not the workstation the settlement is told to.
            if (QString adapter = otherAdapter(w, row->id); !adapter.isEmpty() && (refusal.why.isEmpty() || refusal.settled))
                refusal = {std::move(adapter)};
            ignored = {refusal.why, !refusal.why.isEmpty() && !refusal.settled};
        }
        if (ignored.why.isEmpty() && books) {
            const qint64 now = appclock::monotonicMs();
            auto live = liveHolder(w, row->id, now);
            // Its wait cut short, an earlier connection that has not
            // reported since the resume came is a link that broke.
            if (live && heldUp.CutShort && !reportedSince(*live, heldUp)) live = nullptr;
            if (live) {
                // A live workstation keeps its session: the resume waits
                // until that connection has gone or fallen silent, and is
                // refused once it has waited as long as a live workstation
                // takes to report at most.
                if (!heldUp.CutShort &&
                    (heldUp.SinceMs < 0 || now - heldUp.SinceMs <= WorkstationServer::livenessLimitMs())) {
                    lookupthrottle::noteOutcome(false);
                    return holdUp(w, f,
                                  heldUp.SinceMs < 0 ? clsWorkstation::ResumeWait{now, w.SessionsTaken, appclock::nowDay(), false, {}}
                                                     : heldUp,
                                  live.get());
                }
                ignored.why = QStringLiteral("the same workstation's earlier connection ") + connectionlog::named(*live) +
                              QStringLiteral(" holds the session and still reports");
            } else {
                // Decided as it comes, the earlier connection found silent,
                // it is held to that connection's address as one that waited
                // for it: a copy on another address resuming in the moment
                // before the tick once took the session from the
                // workstation's own resume waiting for it.
                if (!dropSilentHolders(w, row->id, wait.HolderAddress)) return;
                row = readSession(id);  // the drop has closed it
                if (!row) return;
            }
        }
        if (ignored.why.isEmpty() && sessionengine::fromAnotherAddress(w, wait) && homeResumeWaits(w, row->id))
            ignored.why = QStringLiteral("it came from another address than the earlier connection it waited for (") +
                          wait.HolderAddress + QStringLiteral("), and a resume from that address waits as well");
        if (ignored.why.isEmpty()) ignored.why = heldElsewhere(w, *row);
        if (ignored.why.isEmpty() && branch == QLatin1String("0")) {
            ignored = resumeEnded(w, f, *row);  // journals with its rows
        } else if (ignored.why.isEmpty()) {
            if (running) {
                resumeRunning(w, f, *row);
                if (sessionengine::holdsSession(w) && sessionengine::fromAnotherAddress(w, wait))
                    sayMoved(w, row->id, wait.HolderAddress);
            }
            addEvent(EventTypeCode::SessionResumed, row->id, kindNumber == 2 ? row->card : 0,
                     kindNumber == 4 ? row->login : QString(), 0, label(10683, w),
                     EventTypeCode::level(EventTypeCode::SessionResumed));
        }
        // A resume that says neither running nor ended is none a workstation
        // sends: a failure, so that the throttle bounds its events.
        lookupthrottle::noteOutcome(ignored.failed || !books);
        // The counter settled the session while the link was down, and the
        // workstation missed what the settlement tells it: told now, it stops
        // counting a session that nothing books any more. Any other refused
        // running resume is told to close, so that it does not play on
        // booked nowhere.
        if (refusal.settled) modGlobalFunctions::funSendData(w.Cnx, sessionpayment::settledMessages(), true);
        else if (running && !ignored.why.isEmpty()) send(w, protocol::out::SessionClose);
        if (!ignored.why.isEmpty()) {
            // What its connection kept behind it finds no session of its own.
            const QString kept = w.ReportsAwaitingResume.isEmpty() || !w.ResumesAwaitingHolder.isEmpty() ||
                                         !w.ResumesAwaitingName.isEmpty() || w.ResumesInTurn > 0
                                     ? QString()
                                     : QStringLiteral("; what was kept behind it books nothing of the session: ") +
                                           linkdispatch::keptSummary(w.ReportsAwaitingResume);
            modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: resume of session %1 by %2 ignored: %3")
                                                .arg(id)
                                                .arg(connectionlog::named(w), ignored.why + kept));
        }
    });
}

}  // namespace modFunctions

namespace sessionengine {

void tookSession(clsWorkstation& w) {
    ++w.SessionsTaken;
    sessionadapters::took(w.SessionID, w.ComputerMacAddress);
    if (w.ResumesAwaitingHolder.isEmpty()) return;
    modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: %1 took session %2; its %3 resume(s) "
                                                   "waiting for an earlier connection of the same workstation are dropped")
                                        .arg(connectionlog::named(w))
                                        .arg(w.SessionID)
                                        .arg(w.ResumesAwaitingHolder.size()));
    w.ResumesAwaitingHolder.clear();
    keptresumes::settle(w);
}

bool holderReportedSince(const clsWorkstation& w, const clsWorkstation::AwaitedResume& resume) {
    qint32 id = 0;
    try {
        id = protocol::readInt32(resume.Fields.value(2));
    } catch (...) {
        return false;
    }
    for (const auto& e : colWorkstations) {
        const clsWorkstation& other = *e.item;
        if (&other != &w && holdsRow(other, id) && sameWorkstation(other, w) && reportedSince(other, resume.Wait))
            return true;
    }
    return false;
}

bool fromAnotherAddress(const clsWorkstation& w, const clsWorkstation::ResumeWait& wait) {
    return !wait.HolderAddress.isEmpty() && w.PeerAddress != wait.HolderAddress;
}

bool awaitedHolderDone(clsWorkstation& w) {
    if (w.ResumesAwaitingHolder.isEmpty()) return false;
    clsWorkstation::AwaitedResume& first = w.ResumesAwaitingHolder.first();
    const qint64 now = appclock::monotonicMs();
    const qint64 limit = WorkstationServer::livenessLimitMs();
    qint32 id = 0;
    try {
        id = protocol::readInt32(first.Fields.value(2));
    } catch (...) {
        return true;  // its decision tells what is wrong with it
    }
    if (liveHolder(w, id, now)) return now - first.Wait.SinceMs > limit;
    // The earlier connection has gone or fallen silent. The workstation back
    // from that connection's address goes first: a copy that names it from
    // elsewhere and resumed first once took the customer's session, his own
    // resume half a second later refused. One from another address waits a
    // further limit for it, and no more: an honest workstation given a new
    // address takes its session then.
    if (!fromAnotherAddress(w, first.Wait)) return true;
    if (first.HolderDoneMs < 0) first.HolderDoneMs = now;
    if (now - first.HolderDoneMs > limit) return true;
    // Taken meanwhile by another connection that reports: decided now
    // (refused).
    for (const auto& e : colWorkstations)
        if (e.item.get() != &w && e.item->SessionID == id && !WorkstationServer::silentPastLiveness(*e.item, now))
            return true;
    return false;
}

}  // namespace sessionengine
