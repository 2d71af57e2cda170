#include "server/carried_commands.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/carried_rows.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/sessions_over.h"
#include "server/connection_log.h"
#include "server/kept_resumes.h"
#include "server/link_send.h"
#include "server/passing_notices.h"
#include "server/protocol.h"
#include "server/recharges.h"
#include "server/session_booking.h"
#include "server/session_engine.h"
#include "server/workstation_server.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace carriedcommands {

namespace {

// The boxes: carried (done once the new connection takes the session),
// refused, and a sale carried; the workstation's name (the names, gathered)
// and the seconds its old connection may still hold it.
enum class Kind { Carried, Refused, Sale };
constexpr qint32 kCarriedText = 11125, kRefusedText = 11126, kSaleText = 11129;
constexpr qint32 kCarriedManyText = 11127, kRefusedManyText = 11128;

const QString kLog = QStringLiteral("carriedCommands: ");

// This run of the program: a connection's number is its own only in it.
const QString& runId() {
    static const QString id = QString::number(QRandomGenerator::global()->generate64(), 16);
    return id;
}

bool isPauseCommand(QByteArrayView tag) {
    using namespace protocol::out;
    for (const char* t : {PauseWksn, PauseLocKWksn, PauseFollowWksn, UnPauseWksn, ResumeWksn})
        if (tag == QByteArrayView(t)) return true;
    return false;
}

// "SessionClose", as a log line names a tag.
QString tagName(const QString& tag) {
    QString name = tag;
    return name.remove(QLatin1String("%$&")).remove(u'#');
}

QString carriedText(const carriedrows::Carried& c) {
    if (c.close) return QStringLiteral("end of use");
    return tagName(c.stateTag);
}

QString nameOf(const clsWorkstation& w) { return w.WorkstationName.isEmpty() ? w.PeerAddress : w.WorkstationName; }

// The status bar, under a key of the session: a close carried waits (for as
// long as it does), then the session is over; a pause carried that was
// never done. What passes is shown for a while.
constexpr qint32 kWaitingText = 11190, kOverText = 11191, kPauseDroppedText = 11192;

QString noticeKey(qint32 session) { return QStringLiteral("CARRIED_") + QString::number(session); }

// A notice that cannot be shown is logged: what it tells goes on.
void showNotice(const carriedrows::Carried& c, qint32 text, qint16 image, bool passes) {
    guardLog(QStringLiteral("carriedCommands.noticeError"), [&] {
        const QString name = c.workstation.isEmpty() ? QStringLiteral("?") : c.workstation;
        passingnotices::show(noticeKey(c.session), modFunctions::funLoadResString(text, name), image, passes);
        return true;
    });
}

void noticeWaiting(const carriedrows::Carried& c) {
    const QString key = noticeKey(c.session);
    if (c.close && (!colStatusBarMessages.item(key) || passingnotices::passes(key))) showNotice(c, kWaitingText, 3, false);
}

// How long, at most, the old connection may still hold the workstation: the
// liveness limit from its last report (a second at least).
qint64 secondsLeft(const clsWorkstation& w) {
    const qint64 left = WorkstationServer::livenessLimitMs() - (appclock::monotonicMs() - w.LastStateUpdateMs);
    return std::max<qint64>(1, (left + 999) / 1000);
}

// Each wait of a newer connection of the record's workstation for the
// record: the record of that connection (none for one held beyond the
// places) and since when it waits.
void eachWait(const clsWorkstation& r, const std::function<void(const clsWorkstation*, qint64)>& wait) {
    if (sessionengine::holdsSession(r)) {
        const auto resumesOf = [&](const clsWorkstation& other) {
            if (&other == &r) return;
            for (const auto& resume : other.ResumesAwaitingHolder)
                if (resume.Fields.value(2).toInt() == r.SessionID) wait(&other, resume.Wait.SinceMs);
        };
        for (const auto& e : colWorkstations) resumesOf(*e.item);
        for (const auto& w : keptresumes::waitingAwayRecords()) resumesOf(*w);
    }
    if (const WorkstationServer* server = WorkstationServer::instance())
        if (const auto held = server->heldApartFor(r)) wait(nullptr, *held);
}

// The connected record of a newer connection that waits for the record,
// the record silent since: what is sent to it reaches the workstation.
const clsWorkstation* connectedWaiterOf(const clsWorkstation& r) {
    const clsWorkstation* found = nullptr;
    eachWait(r, [&](const clsWorkstation* waiter, qint64 since) {
        if (waiter && since >= r.LastStateUpdateMs && sessionengine::isConnected(*waiter)) found = waiter;
    });
    return found;
}

// The boxes of a command given to many workstations, while one is gathered.
struct Told {
    Kind kind;
    QString name;
    qint64 seconds;
    const clsWorkstation* waiter;  // compared only: the walk holds the records
};
struct Gathering {
    std::vector<Told> told;
    QSet<const clsWorkstation*> reached;
};
Gathering* gathering = nullptr;

void tell(Kind kind, const clsWorkstation& w) {
    if (gathering) {
        gathering->told.push_back({kind, nameOf(w), secondsLeft(w), connectedWaiterOf(w)});
        return;
    }
    const qint32 text = kind == Kind::Carried ? kCarriedText : kind == Kind::Refused ? kRefusedText : kSaleText;
    modMessageManager::funMsg(0, modFunctions::funLoadResString(text, nameOf(w), QString::number(secondsLeft(w))));
}

void tellGathered(const Gathering& g) {
    for (const Kind kind : {Kind::Carried, Kind::Refused, Kind::Sale}) {
        QStringList names;
        qint64 seconds = 0;
        for (const Told& t : g.told) {
            if (t.kind != kind || (t.waiter && g.reached.contains(t.waiter))) continue;
            if (!names.contains(t.name)) names << t.name;
            seconds = std::max(seconds, t.seconds);
        }
        if (names.isEmpty()) continue;
        const qint32 text = kind == Kind::Carried ? kCarriedManyText : kind == Kind::Refused ? kRefusedManyText : kSaleText;
        modMessageManager::funMsg(
            0, modFunctions::funLoadResString(text, names.join(QStringLiteral(", ")), QString::number(seconds)));
    }
}

void send(const clsWorkstation& w, const QString& tag) {
    modGlobalFunctions::funSendData(w.Cnx, protocol::encode(tag.toLatin1()), true);
}

bool resumeUndecided(const clsWorkstation& w) {
    return !w.ResumesAwaitingName.isEmpty() || !w.ResumesAwaitingHolder.isEmpty() || w.ResumesInTurn > 0 ||
           !w.ReportsAwaitingResume.isEmpty();
}

// Why a session no record holds can be resumed no more (empty: it may be):
// the rule a running resume is judged by (booking::resumeRefusal), from the
// one place that decides whether a session is over.
QString overBecause(qint32 session) {
    const sqlite::QueryResult r = dbMain.query(QStringLiteral("SELECT COALESCE(j.computer_name, ''), ") +
                                                   sessionsover::goneOn(QStringLiteral("j")) +
                                                   QStringLiteral(" FROM journ_sessions j WHERE j.ID = ?"),
                                               session);
    if (r.count() == 0) return QStringLiteral("its row is gone");
    if (r.value(0, 0).toString().isEmpty()) return QStringLiteral("its row names no computer, which nothing resumes");
    if (booking::ended(session)) return QStringLiteral("its workstation ended it");
    if (r.value(0, 1).toBool()) return QStringLiteral("a later session ran on its computer");
    return {};
}

void forget(const carriedrows::Carried& c, const QString& why) {
    carriedrows::remove(c.session);
    // A close no longer waits: told to the workstation, or the session over.
    if (c.close) showNotice(c, kOverText, 2, true);
    modGlobalFunctions::subWriteLog(kLog + QStringLiteral("session %1: the operator's %2, given to %3 while a newer "
                                                          "connection of its workstation waited, %4")
                                               .arg(c.session)
                                               .arg(carriedText(c), modGlobalFunctions::funLogText(c.workstation), why));
}

std::shared_ptr<clsWorkstation> holderOf(qint32 session) {
    std::shared_ptr<clsWorkstation> holder;
    for (const auto& e : colWorkstations)
        if (e.item->SessionID == session) holder = e.item;
    return holder;
}

// A connection that has taken the session, handled what it kept behind its
// resume and plays it; or the old one heard from again.
bool takenAndPlaying(const clsWorkstation& holder) {
    return sessionengine::isConnected(holder) && !resumeUndecided(holder) && !awaitedSince(holder) && holder.State >= 5;
}

// The pause a pause command puts a workstation in (none for another).
qint16 pausedBy(const QString& tag) {
    using namespace protocol::out;
    if (tag == QLatin1String(PauseWksn)) return 9;
    if (tag == QLatin1String(PauseLocKWksn)) return 10;
    if (tag == QLatin1String(PauseFollowWksn)) return 11;
    return 0;
}

// As the group console gives a pause: a workstation paused another way is
// let go on first, one paused so already is sent nothing.
void sendCarried(const clsWorkstation& w, const carriedrows::Carried& c) {
    if (c.close) return send(w, QString::fromLatin1(protocol::out::SessionClose));
    if (const qint16 mode = pausedBy(c.stateTag)) {
        if (w.State == mode) return;
        if (w.State >= 9 && w.State <= 11) send(w, QString::fromLatin1(protocol::out::UnPauseWksn));
    }
    send(w, c.stateTag);
}

// The sales carried: handed to the connection that holds the session once
// it is heard from; forgotten (they stay in the account) once the session
// can be resumed no more.
void deliverSales(bool stopping) {
    for (const carriedrows::CarriedSale& s : carriedrows::sales()) {
        if (const auto holder = holderOf(s.session)) {
            // The connection it was sold while: once it is heard from.
            const bool soldWhile = s.run == runId() && holder->Connection == s.connection;
            if (soldWhile ? !sessionengine::isConnected(*holder) || holder->LastStateUpdateMs <= s.givenMs ||
                                holder->State < 5
                          : !takenAndPlaying(*holder))
                continue;
            guardLog(QStringLiteral("carriedCommands.deliverSaleError"), [&] {
                const bool handed = recharges::handCarried(*holder, s.income, s.timeSold);
                modGlobalFunctions::subWriteLog(
                    kLog + QStringLiteral("session %1: the sale of income row %2, made while a newer connection of %3 "
                                          "waited, %4")
                               .arg(s.session)
                               .arg(s.income)
                               .arg(modGlobalFunctions::funLogText(s.workstation),
                                    handed ? QStringLiteral("is handed to ") + connectionlog::named(*holder)
                                           : QStringLiteral("is not handed: its row is gone")));
                return true;
            });
            continue;
        }
        if (stopping) continue;
        if (const QString why = overBecause(s.session); !why.isEmpty()) {
            carriedrows::removeSale(s.income);
            modGlobalFunctions::subWriteLog(kLog + QStringLiteral("session %1: the sale of income row %2, made while a "
                                                                  "newer connection of %3 waited, stays in the "
                                                                  "account, not handed: %4")
                                                       .arg(s.session)
                                                       .arg(s.income)
                                                       .arg(modGlobalFunctions::funLogText(s.workstation), why));
        }
    }
}

// Does what is carried for each session a newer connection has taken (or
// lets it go), as the tick, or the stop, finds them.
void deliver(bool stopping) {
    if (!blnDBOpen) return;
    deliverSales(stopping);
    for (const carriedrows::Carried& c : carriedrows::all()) {
        noticeWaiting(c);
        const std::shared_ptr<clsWorkstation> holder = holderOf(c.session);
        std::shared_ptr<clsWorkstation> givenTo;
        if (c.run == runId())
            for (const auto& e : colWorkstations)
                if (e.item->Connection == c.connection) givenTo = e.item;
        // The connection it was given (or sent) to has reported since: it
        // is alive and was sent it, whatever it has done with the session.
        if (givenTo && givenTo->LastStateUpdateMs > c.givenMs) {
            forget(c, QStringLiteral("reached it: that connection has reported since"));
            continue;
        }
        if (holder && holder == givenTo) continue;  // still on it, silent so far
        if (holder) {
            // Once the connection that took the session has handled what it
            // kept, and while it plays it: a workstation reporting its end
            // ends it of its own.
            if (!takenAndPlaying(*holder)) continue;
            // Kept as given to that connection until it reports (above): a
            // link that breaks again, or a kill before what was sent left
            // the program, once lost it, the customer playing on.
            carriedrows::Carried sent = c;
            sent.run = runId();
            sent.connection = holder->Connection;
            sent.givenMs = appclock::monotonicMs();
            carriedrows::write(sent);
            modGlobalFunctions::subWriteLog(kLog + QStringLiteral("session %1: the operator's %2, given to %3 while "
                                                                  "a newer connection of its workstation waited, is "
                                                                  "done on %4")
                                                       .arg(c.session)
                                                       .arg(carriedText(c), modGlobalFunctions::funLogText(c.workstation),
                                                            connectionlog::named(*holder)));
            guardLog(QStringLiteral("carriedCommands.deliverError"), [&] {
                sendCarried(*holder, c);
                return true;
            });
            // The program stops: the workstation's answer would find it
            // gone; the session is ended as the close asked.
            if (stopping && c.close) {
                sessionengine::endHeldSession(*holder);
                carriedrows::remove(c.session);
            }
            continue;
        }
        // Away: its workstation may resume it yet, on this run or the next.
        if (stopping) continue;
        if (const QString why = overBecause(c.session); !why.isEmpty())
            forget(c, QStringLiteral("is not done: ") + why);
    }
}

}  // namespace

std::optional<qint64> awaitedSince(const clsWorkstation& r) {
    std::optional<qint64> since;
    bool answered = false;
    eachWait(r, [&](const clsWorkstation*, qint64 s) {
        // The record has reported since a newer connection began to wait: a
        // live workstation, as long as that claim waits. A peer that names
        // it again after each report once held its commands up afresh each
        // time, all the while it went on.
        if (s < r.LastStateUpdateMs) answered = true;
        else if (!since || s < *since) since = s;
    });
    if (answered) return std::nullopt;
    return since;
}

bool refusedWhileAwaited(const clsWorkstation& r) {
    if (!awaitedSince(r)) return false;
    modGlobalFunctions::subWriteLog(kLog + QStringLiteral("a command to %1 refused: a newer connection of its "
                                                          "workstation waits for this one to fall silent")
                                               .arg(connectionlog::named(r)));
    tell(Kind::Refused, r);
    return true;
}

void give(clsWorkstation& r, const char* tag) {
    if (!awaitedSince(r)) {
        send(r, QString::fromLatin1(tag));
        if (gathering) gathering->reached.insert(&r);
        return;
    }
    if (!sessionengine::holdsSession(r) || !blnDBOpen || (!isPauseCommand(tag) && QByteArrayView(tag) != protocol::out::SessionClose)) {
        refusedWhileAwaited(r);
        return;
    }
    carriedrows::Carried c = carriedrows::of(r.SessionID).value_or(carriedrows::Carried{});
    if (c.session == 0) {
        c.session = r.SessionID;
        c.givenAt = appclock::nowDay();
    }
    // An end of use makes a pause moot; of the pause commands the last
    // given says what the operator wants.
    if (QByteArrayView(tag) == protocol::out::SessionClose) c.close = true;
    else if (!c.close) c.stateTag = QString::fromLatin1(tag);
    c.run = runId();
    c.connection = r.Connection;
    c.givenMs = appclock::monotonicMs();
    c.workstation = r.WorkstationName;
    carriedrows::write(c);
    modGlobalFunctions::subWriteLog(kLog + QStringLiteral("%1 given to %2 for session %3, while a newer connection of "
                                                          "its workstation waits for this one to fall silent: carried "
                                                          "to the connection that takes the session")
                                               .arg(tagName(QString::fromLatin1(tag)), connectionlog::named(r))
                                               .arg(r.SessionID));
    // The old connection too: it may be alive after all.
    try {
        send(r, QString::fromLatin1(tag));
    } catch (...) {
        // Its failure is logged by the send; the command is carried.
    }
    tell(Kind::Carried, r);
}

void deliverDue() { deliver(false); }

void atStop() { deliver(true); }

void connectionWent(const clsWorkstation& w) {
    if (!blnDBOpen || !sessionengine::holdsSession(w)) return;
    const auto c = carriedrows::of(w.SessionID);
    if (!c) return;
    if (!c->close) {
        // Its customer plays on: the operator gives it again.
        forget(*c, QStringLiteral("is not done: the connection that took the session has gone"));
        showNotice(*c, kPauseDroppedText, 3, true);
        return;
    }
    // Its workstation was never told: ended here, the session would be
    // refused to it as ended when it comes back, and what it played until
    // then booked nowhere.
    modGlobalFunctions::subWriteLog(kLog + QStringLiteral("session %1: the operator's end of use, given to %2 while a "
                                                          "newer connection of its workstation waited, waits for the "
                                                          "connection that resumes the session next: %3 went before it "
                                                          "was told")
                                               .arg(c->session)
                                               .arg(modGlobalFunctions::funLogText(c->workstation),
                                                    connectionlog::named(w)));
}

std::shared_ptr<clsWorkstation> takenOver(const std::shared_ptr<clsWorkstation>& r, qint32 session) {
    if (sessionengine::isConnected(*r) || session <= 0) return r;
    for (const auto& e : colWorkstations)
        if (e.item->SessionID == session && sessionengine::isConnected(*e.item) &&
            e.item->WorkstationName.compare(r->WorkstationName, Qt::CaseInsensitive) == 0)
            return e.item;
    return r;
}

bool carriesSales(const clsWorkstation& r) { return blnDBOpen && awaitedSince(r).has_value(); }

void carrySale(const clsWorkstation& r, qint32 income, double timeSold) {
    carriedrows::writeSale(
        {income, r.SessionID, timeSold, runId(), r.Connection, appclock::monotonicMs(), r.WorkstationName});
}

void tellSaleCarried(const clsWorkstation& r) {
    modGlobalFunctions::subWriteLog(kLog + QStringLiteral("a sale for session %1 of %2, whose newer connection waits "
                                                          "for this one to fall silent: in the account, carried to "
                                                          "the connection that takes the session")
                                               .arg(r.SessionID)
                                               .arg(connectionlog::named(r)));
    tell(Kind::Sale, r);
}

Gathered::Gathered() {
    if (gathering) return;
    gathering = new Gathering;
    owner_ = true;
}

Gathered::~Gathered() {
    try {
        finish();
    } catch (...) {
        // A box that could not be shown: the log has each line.
    }
}

void Gathered::reached(const clsWorkstation& r) {
    if (gathering) gathering->reached.insert(&r);
}

void Gathered::finish() {
    if (!owner_) return;
    owner_ = false;
    const std::unique_ptr<Gathering> g(gathering);
    gathering = nullptr;
    tellGathered(*g);
}

}  // namespace carriedcommands
