#include "server/link_dispatch.h"

#include "core/adapter_address.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/disk_full.h"
#include "core/helpers.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/schema.h"
#include "server/chat_history.h"
#include "server/commands.h"
#include "server/connection_log.h"
#include "server/kept_resumes.h"
#include "server/known_workstations.h"
#include "server/link_send.h"
#include "server/lockdown.h"
#include "server/lookup_throttle.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/session_adapters.h"
#include "server/session_booking.h"
#include "server/session_engine.h"
#include "server/traffic_boxes.h"
#include "server/url_log.h"
#include "server/workstation_server.h"

#include <QHash>
#include <QSet>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace protocol;

enum class In {
    AppVersion, WorkstationName, ComputerName, WorkstationState, SessionID, SessionType, UserID, UserBalance,
    ElapsedTime, ConnectedTime, CnxtTimeOffPeak, DisconnectedTime, RemainingTime, RemTimeAparent, SessionOpen,
    ForceCardUpdate, CheckCardBalance, MessageSend, SessionResume, SessionURL, DBBackupDte, PasswordChange,
    ServerDate, ChatMessage, RdyForServScreen,
};

const QHash<QByteArray, In>& inboundTags() {
    static const QHash<QByteArray, In> tags = {
        {in::AppVersion, In::AppVersion},           {in::WorkstationName, In::WorkstationName},
        {in::ComputerName, In::ComputerName},       {in::WorkstationState, In::WorkstationState},
        {in::SessionID, In::SessionID},             {in::SessionType, In::SessionType},
        {in::UserID, In::UserID},                   {in::UserBalance, In::UserBalance},
        {in::ElapsedTime, In::ElapsedTime},         {in::ConnectedTime, In::ConnectedTime},
        {in::CnxtTimeOffPeak, In::CnxtTimeOffPeak}, {in::DisconnectedTime, In::DisconnectedTime},
        {in::RemainingTime, In::RemainingTime},     {in::RemTimeAparent, In::RemTimeAparent},
        {in::SessionOpen, In::SessionOpen},         {in::ForceCardUpdate, In::ForceCardUpdate},
        {in::CheckCardBalance, In::CheckCardBalance}, {in::MessageSend, In::MessageSend},
        {in::SessionResume, In::SessionResume},     {in::SessionURL, In::SessionURL},
        {in::DBBackupDte, In::DBBackupDte},         {in::PasswordChange, In::PasswordChange},
        {in::ServerDate, In::ServerDate},           {in::ChatMessage, In::ChatMessage},
        {in::RdyForServScreen, In::RdyForServScreen},
    };
    return tags;
}

QString loggablePayload(const QByteArray& tag, const QString& payload);
QString logFailure(const clsWorkstation& w, const QByteArray& tag, const QString& payload);
const QString kProcessDataText = QStringLiteral("modFunctions.subWorkstationProcessDataError");

const QString& field(const QStringList& fields, int i) {
    if (i >= fields.size()) throw AppError(9, QStringLiteral("Subscript out of range"));
    return fields.at(i);
}

void addEvent(qint32 type, qint32 session, qint32 card, const QString& login, const QString& label, qint32 level) {
    serverHooks().addEvent(type, session, card, login, 0, label, level);
}

bool paused(qint16 s) { return s >= 9 && s <= 11; }

// The event a state change journals (none for 0, 4, a repeat, and paused to
// paused).
void journalStateChange(clsWorkstation& w, qint16 previous, qint16 state) {
    if (state == previous) return;
    const qint32 session = w.SessionID, card = w.CurrentCard->ID;
    const QString& login = w.CurrentClient->login;
    const auto label = [&](qint32 id) { return modFunctions::funLoadResString(id) + w.WorkstationName; };
    switch (state) {
    case 1: addEvent(51, 0, 0, {}, label(10563), 10); break;
    case 2: addEvent(52, 0, 0, {}, label(10564), 10); break;
    case 3: addEvent(53, 0, 0, {}, label(10565), 10); break;
    case 5:
    case 6:
    case 7:
        if (paused(previous)) addEvent(15, session, card, login, label(10566), 10);
        else if (state == 5) addEvent(17, session, card, login, label(10571), 5);
        else if (state == 6) addEvent(16, session, card, login, label(10570), 5);
        else addEvent(18, session, card, login, label(10625), 5);
        break;
    case 8: addEvent(13, session, card, {}, label(10567), 10); break;
    case 9:
    case 10:
    case 11:
        if (!paused(previous)) addEvent(14, session, card, login, label(10568), 10);
        break;
    default: break;
    }
}

// The names are kept as long as the journals store them: a peer's megabyte
// name would otherwise go into every row and into the settings hive.
QString reportedName(const char* field, const QString& name) {
    return dbschema::fitted(QStringLiteral("journ_sessions"), QLatin1String(field), name);
}

// A card or member look-up, made when the throttle gives it its turn: at
// once, inside this message, or later, when a failure is handled as this
// message's would have been (logged with it, the workstation disabled).
void askLookUp(clsWorkstation& w, const QByteArray& tag, const QString& payload,
               std::function<void(clsWorkstation&)> body) {
    lookupthrottle::ask(w, [tag, logged = loggablePayload(tag, payload.left(256)), body = std::move(body)](
                               clsWorkstation& record, bool later) {
        if (!later) return body(record);
        try {
            body(record);
        } catch (...) {
            const logbudget::Group failure;
            const QString description = logFailure(record, tag, logged);
            modFunctions::subWorkstationDisable(record, 1, QString());
            throw AppError(kRaisedErrorNumber, description, kProcessDataText);
        }
    });
}

void handleKept(clsWorkstation& w);

// A resume is a look-up of the throttle, as a session request is: it checks
// a session and, ended, its card or login. It waits behind what its
// connection has waiting, in order, and is made at its turn; what the
// workstation reported on its session meanwhile is handled once no resume
// of the connection is undecided.
void decideResume(clsWorkstation& w, const QStringList& fields, const clsWorkstation::ResumeWait& heldUp = {}) {
    ++w.ResumesInTurn;
    askLookUp(w, in::SessionResume, fields.join(u'#'), [fields, heldUp](clsWorkstation& r) {
        --r.ResumesInTurn;
        modFunctions::subSessionResume(r, fields, heldUp);
        handleKept(r);
    });
}

// Decides the resumes a record kept (each read as its fields and how it
// waited for an earlier connection), each as a look-up, in order; a
// failure of one made at once is handled as a failed message's, and the
// rest are dropped with it.
template <typename Entry, typename Read>
void decideKeptResumes(clsWorkstation& w, QList<Entry>& kept, Read read) {
    QStringList fields;
    try {
        for (const Entry& e : std::exchange(kept, {})) {
            clsWorkstation::ResumeWait wait;
            std::tie(fields, wait) = read(e);
            decideResume(w, fields, wait);
        }
    } catch (...) {
        const logbudget::Group failure;
        const QString description = logFailure(w, QByteArray(in::SessionResume), fields.join(u'#'));
        modFunctions::subWorkstationDisable(w, 1, QString());
        throw AppError(kRaisedErrorNumber, description, kProcessDataText);
    }
}

// The resumes that waited for the name, in the order they came.
void decideAwaitedResumes(clsWorkstation& w) {
    const QList<QStringList> waiting = std::exchange(w.ResumesAwaitingName, {});
    for (const QStringList& fields : waiting) decideResume(w, fields);
}

// A resume before the name waits for it, as far as there is room. One past
// the resumes that may wait is refused without a word to the workstation:
// the waiting ones may still take the session when the name comes, and a
// "SessionClose" now would end the session they resume.
void onResume(clsWorkstation& w, const QString& payload) {
    QStringList fields = linkdispatch::resumeFields(payload);
    if (!w.ComputerName.isEmpty()) return decideResume(w, fields);
    if (w.ResumesAwaitingName.size() < linkdispatch::kMostResumesAwaitingName) {
        if (w.ResumesAwaitingName.isEmpty()) w.ResumesAwaitingNameSinceMs = appclock::monotonicMs();
        w.ResumesAwaitingName << std::move(fields);
        return;
    }
    modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionResume: a resume by %1 ignored: %2 resumes "
                                                   "wait for its computer's name already")
                                        .arg(connectionlog::named(w))
                                        .arg(linkdispatch::kMostResumesAwaitingName));
}

void onComputerName(clsWorkstation& w, const QString& payload) {
    const QString previous = w.ComputerName;
    const QString previousMac = w.ComputerMacAddress;
    const QStringList f = splitFields(payload);
    w.ComputerName = reportedName("computer_name", field(f, 0));
    w.UserName = field(f, 1);
    w.AllowLockdown = readInt16(field(f, 2));
    // The adapter in its one form, however the workstation wrote it: one
    // adapter is one place, one regular, one session's workstation. An
    // address that is none is refused: it would be kept in the settings (a
    // peer could fill them with megabytes) and names no adapter anyway. An
    // empty one is none too, also where the split dropped it as the last.
    const QString mac = f.value(3);
    w.ComputerMacAddress = adapteraddress::canonical(mac);
    if (w.ComputerMacAddress.isEmpty() && !mac.isEmpty())
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subWorkstationProcessData: ") +
                                        connectionlog::named(w) + QStringLiteral(" reported no adapter address: ") +
                                        modGlobalFunctions::funLogText(mac));
    // The row of a session held takes the names it lacks, also from a report
    // that names the computer as before (the row may have none yet: a resume
    // took it, or a report failed before it got here). A report that changes
    // nothing else costs no more (a peer may repeat it as fast as it likes).
    booking::writeNames(w);
    // An adapter reported after the session was taken (none was, then) is
    // the session's: a resume from another one is not its workstation's.
    if (sessionengine::holdsSession(w)) sessionadapters::reported(w.SessionID, w.ComputerMacAddress);
    if (w.ComputerName != previous) modFunctions::subWorkstationLockdown(w);
    if (!previousMac.isEmpty() && previousMac != w.ComputerMacAddress)
        knownworkstations::giveUp(previousMac, w);
    knownworkstations::reported(w);
    if (!w.ComputerName.isEmpty()) decideAwaitedResumes(w);
}

void onState(clsWorkstation& w, const QString& payload) {
    const qint16 previous = w.State;
    const qint16 state = readInt16(payload);
    if (state != w.State) w.OldState = w.State;
    w.State = state;
    booking::noteState(w);
    journalStateChange(w, previous, state);
    w.LastStateUpdateDate = appclock::nowDay();
    w.LastStateUpdateMs = appclock::monotonicMs();
    // The end of a card or member session is booked as it is reported.
    sessionengine::endReported(w);
}

// Identity reports do not re-target the account of a session the record
// holds: its credit would be written to another customer's account.
void onUserID(clsWorkstation& w, const QString& payload) {
    if (sessionengine::holdsSession(w)) return;
    switch (w.SessionType) {
    case 2:
        if (isNumeric(payload)) w.CurrentCard->ID = readInt32(payload);
        break;
    case 4: w.CurrentClient->login = payload; break;
    default:
        w.CurrentCard->ID = 0;
        w.CurrentClient->login.clear();
        break;
    }
}

// A card's or member's credit is read as a count of its session
// (server/session_booking.h); a self-service balance lives only in the
// workstation.
void onRemainingTime(clsWorkstation& w, const QString& payload) {
    const double v = std::max(0.0, readDay(payload));
    switch (w.SessionType) {
    case 2:
    case 4: booking::takeCredit(w, v); break;
    case 5: w.SelfServicePrePaid->TimeCredit = v; break;
    default: break;
    }
}

// A request that cannot be stored for lack of room on the disk (its event,
// its session row) is refused, never left unanswered: the workstation is not
// at fault and is not disabled. Any other failure goes on as every failure
// of a message does, without a refusal.
template <typename F>
void refusedWithoutRoom(clsWorkstation& w, F&& body) {
    const diskfull::WorkWatch room;
    try {
        body();
    } catch (...) {
        w.AuthenticationInProgress = false;
        if (room.ranOutOfRoom())
            guardLog(QStringLiteral("modFunctions.subWorkstationProcessDataError (SessionNOK)"), [&] {
                modGlobalFunctions::funSendData(
                    w.Cnx, encode(out::SessionNOK, {QString::number(sessionengine::kRefusedAtTheCounter)}), true);
            });
        throw;
    }
}

// A request that arrives while the previous one is being decided (the
// operator's confirmation is open, or its look-up waits its turn) is ignored
// until that one is answered.
void onSessionOpen(clsWorkstation& w, const QString& payload) {
    if (w.AuthenticationInProgress) return;
    // A workstation that asks for a session is done with the one it held.
    // Ended first, so that the request's account never becomes that
    // session's account (a refused request would leave it there, and the
    // write-back would put this session's credit on that account).
    if (sessionengine::holdsSession(w)) {
        w.AuthenticationInProgress = true;  // a request arriving meanwhile is ignored
        const auto unmark = qScopeGuard([&] { w.AuthenticationInProgress = false; });
        if (!sessionengine::endHeldSession(w)) return;
    }
    const QStringList f = splitFields(payload);
    const qint16 type = readInt16(field(f, 0));
    qint32 card = 0;
    QString login, password;
    if (type == 2) {
        card = readInt32(field(f, 2));
    } else if (type == 4) {
        login = linkdispatch::accountField(field(f, 2));
        password = linkdispatch::accountField(field(f, 1));
    }
    // The account asked for, as the request asked for it, also when its
    // look-up waits: a report that comes meanwhile does not change it.
    const auto asked = [type, card, login, password](clsWorkstation& r) {
        r.SessionType = type;
        if (type == 2) {
            r.CurrentCard->ID = card;
        } else if (type == 4) {
            r.CurrentClient->login = login;
            r.CurrentClient->Password = password;
        }
    };
    asked(w);
    w.State = readInt16(field(f, 3));
    w.StartTime = appclock::nowDay();
    w.AuthenticationInProgress = true;
    refusedWithoutRoom(w, [&] {
        addEvent(54, 0, w.CurrentCard->ID, w.CurrentClient->login,
                 modFunctions::funLoadResString(10656) + w.WorkstationName, 5);
    });
    const auto decide = [asked](clsWorkstation& r) {
        // A session attached while the look-up waited its turn (the
        // operator's free session, or a resume the workstation sent before
        // it that waited its turn too) stands: the request opens nothing
        // over it.
        if (sessionengine::holdsSession(r)) {
            r.AuthenticationInProgress = false;
            modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subSessionOpenRequest: ") + connectionlog::named(r) +
                                            QStringLiteral(" took a session while its session request waited; the "
                                                           "request is not decided"));
            return;
        }
        asked(r);
        r.StartTime = appclock::nowDay();  // a session starts when it is accepted
        refusedWithoutRoom(r, [&] { modFunctions::subSessionOpenRequest(r); });
    };
    if (type == 2 || type == 4) askLookUp(w, in::SessionOpen, payload, decide);
    else decide(w);
}

// Read as any credit report, and what the session used booked at once; only
// for the session running here.
void onForceCardUpdate(clsWorkstation& w, const QString& payload) {
    const QStringList f = splitFields(payload);
    const double credit = std::max(0.0, readDay(field(f, 0)));
    w.RemainingTimeAparent = readDay(field(f, 1));
    if (!sessionengine::sessionRunning(w)) return;
    switch (w.SessionType) {
    case 2:
        booking::takeCredit(w, credit);
        modFunctions::subForceCardUpdate(w);
        break;
    case 4:
        booking::takeCredit(w, credit);
        modFunctions::subForceClientUpdate(w);
        break;
    case 5: w.SelfServicePrePaid->TimeCredit = credit; break;
    default: break;
    }
}

// A balance enquiry is answered from a scratch copy: it neither changes the
// account of a running session nor any other field of the record. A card's
// or member's waits its turn as a session request's look-up does; the
// record's password is the one it held when the enquiry came.
void onCheckCardBalance(clsWorkstation& w, const QString& payload) {
    const qint16 type = w.SessionType;
    if (type != 2 && type != 4 && type != 5) return;
    const qint32 card = type == 2 ? readInt32(payload) : 0;
    const QString login = type == 4 ? linkdispatch::accountField(payload) : QString();
    const QString password = w.CurrentClient->Password;
    const auto enquire = [type, card, login, password](clsWorkstation& r) {
        clsWorkstation scratch;
        scratch.Key = r.Key;
        scratch.Cnx = r.Cnx;
        scratch.PeerAddress = r.PeerAddress;
        scratch.WorkstationName = r.WorkstationName;
        scratch.SessionType = type;
        scratch.CurrentClient->Password = password;
        *scratch.SelfServicePrePaid = *r.SelfServicePrePaid;
        switch (type) {
        case 2:
            scratch.CurrentCard->ID = card;
            modFunctions::funCheckCardBalance(scratch);
            break;
        case 4:
            scratch.CurrentClient->login = login;
            modFunctions::funCheckClientBalance(scratch);
            break;
        default: modFunctions::funCheckSelfServicePrePaidBalance(scratch); break;
        }
    };
    if (type == 5) enquire(w);
    else askLookUp(w, in::CheckCardBalance, payload, enquire);
}

// Only the member who logged on here may change a password, and only his
// own: the session the record holds is one this connection opened by the
// member's log-on, his password given and found right on it. A resumed
// session (its computer's name and adapter are all it proves) or any other
// changes nothing. A password longer than the members' table keeps is
// refused, not cut: the member could not log on with what he typed. Only the
// password is stored, on his row as it stands (what the counter changed of
// him since his log-on stays), and only while the row is still his: a login
// deleted and given to someone else since keeps its new member's password.
void onPasswordChange(clsWorkstation& w, const QString& payload) {
    if (w.SessionType != 4 || w.SessionID <= 0 || w.SessionID != w.LoggedOnSessionID || w.CurrentClient->login.isEmpty()) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subWorkstationProcessData: ") + connectionlog::named(w) +
                                        QStringLiteral(" sent a new member password without a member's log-on on this "
                                                       "connection; not stored"));
        return;
    }
    const int width = dbschema::declaredWidth(QStringLiteral("clients"), QStringLiteral("passwd"));
    if (payload.size() > width) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subWorkstationProcessData: ") + connectionlog::named(w) +
                                        QStringLiteral(" sent a new member password longer than %1 characters; not stored")
                                            .arg(width));
        return;
    }
    const clsClient& member = *w.CurrentClient;
    if (!serverHooks().updateClientPassword(member.login, member.DateCreation, payload)) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subWorkstationProcessData: ") + connectionlog::named(w) +
                                        QStringLiteral(" sent a new password for member ") +
                                        modGlobalFunctions::funLogText(member.login) +
                                        QStringLiteral(", who has no row of his own any more (deleted, or the login given "
                                                       "again); not stored"));
        return;
    }
    w.CurrentClient->Password = payload;
}

void onChat(clsWorkstation& w, const QString& payload) {
    chathistory::add(w, modFunctions::funLoadResString(10958), payload);
    if (serverHooks().isChatShown(w)) return;
    w.Status = 2;
    modFunctions::funStatusBarMessageAdd(modFunctions::funLoadResString(10959, w.WorkstationName), 2,
                                         chathistory::noticeKey(w));
}

// What a message is to a resume that is undecided: a report on the session
// (its state, credit, amount or times), a request of one (or of an
// account), or neither.
enum class Kept { No, Report, Request };
Kept keptAs(In kind) {
    switch (kind) {
    case In::WorkstationState:
    case In::SessionType:
    case In::UserID:
    case In::UserBalance:
    case In::ElapsedTime:
    case In::ConnectedTime:
    case In::CnxtTimeOffPeak:
    case In::DisconnectedTime:
    case In::RemainingTime:
    case In::RemTimeAparent:
    case In::ForceCardUpdate: return Kept::Report;
    case In::SessionOpen:
    case In::CheckCardBalance:
    case In::PasswordChange: return Kept::Request;
    default: return Kept::No;
    }
}

bool resumeUndecided(const clsWorkstation& w) {
    return !w.ResumesAwaitingName.isEmpty() || !w.ResumesAwaitingHolder.isEmpty() || w.ResumesInTurn > 0;
}

// The report that gives way when a new one takes the kept reports past
// their bound: the oldest that another of its kind made stale within its
// stretch of state (the kept reports from one state to the next other one):
// a state report that repeats the stretch's state, or a count, amount,
// time or identity that a later one of its kind in the same stretch says
// again. So the first state of every stretch (an end among them) and the
// last of each kind before the next state (the last count before an end)
// never give way. -1 when none is stale.
qsizetype staleReport(const QList<clsWorkstation::KeptReport>& kept) {
    const auto isReport = [](const clsWorkstation::KeptReport& k) {
        return keptAs(static_cast<In>(k.Kind)) == Kept::Report;
    };
    const auto isState = [](const clsWorkstation::KeptReport& k) { return static_cast<In>(k.Kind) == In::WorkstationState; };
    // Where each stretch begins: a state other than the one before it.
    std::vector<bool> begins(kept.size(), false);
    const QString* state = nullptr;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (!isReport(kept.at(i)) || !isState(kept.at(i))) continue;
        begins[i] = !state || *state != kept.at(i).Payload;
        state = &kept.at(i).Payload;
    }
    // Backwards: the kinds reported later in the same stretch.
    std::vector<bool> said(kept.size(), false);
    QSet<int> later;
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const auto& k = kept.at(i);
        if (!isReport(k)) continue;
        if (isState(k)) {
            said[i] = !begins[i];  // it repeats its stretch's state
            if (begins[i]) later.clear();
            continue;
        }
        said[i] = later.contains(k.Kind);
        later.insert(k.Kind);
    }
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (said[i]) return i;
    return -1;
}

// Keeps a message while a resume of the connection is undecided, within the
// bounds of linkdispatch (past kMostKeptReports a stale report gives way;
// a request past them, or a message longer than any a workstation sends, is
// not kept). A state report still tells that the workstation is alive.
void keep(clsWorkstation& w, In kind, Kept as, const QString& payload) {
    if (kind == In::WorkstationState) {
        w.LastStateUpdateDate = appclock::nowDay();
        w.LastStateUpdateMs = appclock::monotonicMs();
    }
    QList<clsWorkstation::KeptReport>& kept = w.ReportsAwaitingResume;
    const bool request = as == Kept::Request;
    const auto ofItsKind = [&](const clsWorkstation::KeptReport& k) {
        return (keptAs(static_cast<In>(k.Kind)) == Kept::Request) == request;
    };
    const auto notKept = [&](const QString& why) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subWorkstationProcessData: ") + connectionlog::named(w) +
                                        QStringLiteral(" sent a message while its resume was undecided; not kept: ") + why);
    };
    if (payload.size() > (request ? linkdispatch::kKeptRequestChars : linkdispatch::kKeptReportChars))
        return notKept(QStringLiteral("longer than any a workstation sends"));
    if (request && std::count_if(kept.cbegin(), kept.cend(), ofItsKind) >= linkdispatch::kMostKeptRequests)
        return notKept(QStringLiteral("%1 requests are kept already").arg(linkdispatch::kMostKeptRequests));
    kept.push_back({static_cast<int>(kind), payload, appclock::nowDay()});
    // Behind a resume that waits for an earlier connection, the first end
    // is stored at once: a kill right after it loses nothing of it.
    const bool end = linkdispatch::isKeptEnd(kept.last()) && !w.KeptEndStored;
    if (!request && std::count_if(kept.cbegin(), kept.cend(), ofItsKind) > linkdispatch::kMostKeptReports) {
        if (const qsizetype stale = staleReport(kept); stale >= 0) {
            kept.removeAt(stale);
        } else {
            kept.removeLast();
            return notKept(QStringLiteral("%1 reports are kept already, none of them said again by a later one")
                               .arg(linkdispatch::kMostKeptReports));
        }
    }
    keptresumes::changed(w, end);
}

bool dispatch(clsWorkstation& w, In kind, const QString& payload);

// The messages kept while a resume was undecided, in the order they came,
// once none is: each as it would have been handled then, on the session the
// resume took (or on none, when it took none). One that fails is logged and
// dropped, and the rest go on: it is no message of this moment.
void handleKept(clsWorkstation& w) {
    // A record whose connection has gone stands for its workstation until
    // what it kept is handled (server/kept_resumes.h).
    while (!w.ReportsAwaitingResume.isEmpty() && !resumeUndecided(w) && (sessionengine::isConnected(w) || w.GoneAt > 0)) {
        const clsWorkstation::KeptReport k = w.ReportsAwaitingResume.takeFirst();
        // A kept state report told that the workstation was alive when it
        // came (keep), not now: handled late, it would make a connection
        // broken since look alive for the liveness limit once more, and a
        // later connection's resume would be refused while it waited.
        const double seenDate = w.LastStateUpdateDate;
        const qint64 seenMs = w.LastStateUpdateMs;
        // What it counted is read as of the moment it came: read as of now,
        // the count's moment moved on by the whole wait, and the next
        // connection's resume, which may read only what could pass since
        // that moment, booked short what its workstation played meanwhile.
        w.KeptReportAt = k.At;
        try {
            dispatch(w, static_cast<In>(k.Kind), k.Payload);
        } catch (...) {
            const logbudget::Group failure;
            logFailure(w, inboundTags().key(static_cast<In>(k.Kind)), k.Payload);
        }
        w.KeptReportAt = 0;
        w.LastStateUpdateDate = seenDate;
        w.LastStateUpdateMs = seenMs;
    }
    if (w.ResumesAwaitingHolder.isEmpty()) keptresumes::settle(w);
}

// A message that reports on a session, or asks for one, waits while a
// resume of the connection is undecided; else what waited goes first.
bool dispatchInOrder(clsWorkstation& w, In kind, const QString& payload) {
    if (const Kept as = keptAs(kind); as != Kept::No) {
        if (resumeUndecided(w)) {
            keep(w, kind, as, payload);
            return true;
        }
        handleKept(w);
    }
    return dispatch(w, kind, payload);
}

// Returns false when the receive loop must stop (a refused version).
bool dispatch(clsWorkstation& w, In kind, const QString& payload) {
    switch (kind) {
    case In::AppVersion:
        if (readInt32(payload) < kMinWorkstationVersion) {
            modFunctions::subWorkstationDisable(w, 0, QString::number(kMinWorkstationVersion));
            return false;
        }
        break;
    case In::WorkstationName:
        w.WorkstationName = reportedName("workstation_name", payload);
        booking::writeNames(w);  // a row of a session held that has no name yet takes it
        break;
    case In::ComputerName: onComputerName(w, payload); break;
    case In::WorkstationState: onState(w, payload); break;
    case In::SessionID: break;
    case In::SessionType:
        // Ignored while a request is decided or a session is held.
        if (!w.AuthenticationInProgress && !sessionengine::holdsSession(w)) w.SessionType = readInt16(payload);
        break;
    case In::UserID: onUserID(w, payload); break;
    case In::UserBalance:
        if (const auto amount = booking::amountDue(w, payload)) w.UserBalance = *amount;
        break;
    case In::ElapsedTime: w.ElapsedTime = readDay(payload); break;
    case In::ConnectedTime: w.ConnectedTime = readDay(payload); break;
    case In::CnxtTimeOffPeak: w.ConnectedTimeOffPeak = readDay(payload); break;
    case In::DisconnectedTime: w.DisconnectedTime = readDay(payload); break;
    case In::RemainingTime: onRemainingTime(w, payload); break;
    case In::RemTimeAparent: w.RemainingTimeAparent = std::max(0.0, readDay(payload)); break;
    case In::SessionOpen: onSessionOpen(w, payload); break;
    case In::ForceCardUpdate: onForceCardUpdate(w, payload); break;
    case In::CheckCardBalance: onCheckCardBalance(w, payload); break;
    case In::MessageSend:
        // The box waits in the queue (or the text joins the workstation's
        // waiting box); event 2 follows when it is closed. Both keep only the
        // start of a long text (the journal keeps less).
        trafficboxes::post(
            0, payload, [label = payload.left(trafficboxes::kMaxText)] { addEvent(2, 0, 0, {}, label, 5); },
            trafficboxes::ownerOf(w));
        break;
    case In::SessionResume:
        // A resume is decided by the computer it comes from: one that comes
        // before the name waits for it (the protocol fixes no order).
        onResume(w, payload);
        break;
    case In::SessionURL: modFunctions::subProcessURL(w, splitFields(payload)); break;
    case In::DBBackupDte: w.LastDBBackupDate = readDay(payload); break;
    case In::PasswordChange: onPasswordChange(w, payload); break;
    case In::ServerDate:
        modGlobalFunctions::funSendData(
            w.Cnx, encode(out::ServerDate, {modGlobalFunctions::funDblToStr(appclock::nowDay())}), true);
        break;
    case In::ChatMessage: onChat(w, payload); break;
    case In::RdyForServScreen: w.ReadyForServerScreen = readBool(payload); break;
    }
    return true;
}

// The payload as the failure log may show it: passwords masked.
QString loggablePayload(const QByteArray& tag, const QString& payload) {
    if (tag == in::PasswordChange) return QStringLiteral("***");
    if (tag == in::SessionOpen) {
        QStringList f = splitFields(payload);
        if (f.size() > 1 && !f[1].isEmpty()) f[1] = QStringLiteral("***");
        return f.join(QLatin1String(kSeparator));
    }
    return payload;
}

// The lines of a failed message: the failure's, the one naming the
// workstation and the message's. Returns the failure's description.
QString logFailure(const clsWorkstation& w, const QByteArray& tag, const QString& payload) {
    const QString description = modGlobalFunctions::funLogError(kProcessDataText, false, true);
    modGlobalFunctions::subWriteLog(kProcessDataText + QStringLiteral(": Wksn Key: ") + w.Key + QStringLiteral(" Name: ") +
                                    modGlobalFunctions::funLogText(w.ComputerName) + QStringLiteral(" Mac: ") +
                                    w.ComputerMacAddress + QStringLiteral(" Workstation: ") +
                                    modGlobalFunctions::funLogText(w.WorkstationName) + QStringLiteral(" Address: ") +
                                    w.PeerAddress);
    modGlobalFunctions::subWriteLog(kProcessDataText + QStringLiteral(": Context: ") + QString::fromLatin1(tag) +
                                    QStringLiteral(" Payload: ") + loggablePayload(tag, payload).left(50));
    return description;
}

}  // namespace

namespace modFunctions {

void subWorkstationProcessData(clsWorkstation& workstation) {
    Frame frame;
    QString payload;
    std::optional<diskfull::WorkWatch> room;
    // A run that stops early (a refused version, a failure) leaves the rest
    // of the buffer for the next arrival, also when it ran nested in a box
    // of this run: this run then stops too rather than go on with that rest.
    const quint64 stoppedBefore = workstation.CnxRunsStopped;
    for (;;) {
        try {
            // The message leaves the buffer before it is handled: a nested run
            // (a handler that waits in a box) goes on with the next one.
            while (workstation.CnxRunsStopped == stoppedBefore &&
                   takeFrame(workstation.CnxIncomingBuffer, frame, &workstation.CnxBufferScanned)) {
                workstation.CnxBufferDropped = 0;
                const auto it = inboundTags().constFind(frame.tag);
                if (it == inboundTags().constEnd()) continue;
                // Before its name a connection's message is the first and
                // the last 4 KiB of each field, as its buffer keeps it while
                // it comes: its meaning once hung on how the reads cut it.
                if (!connectionlog::namedItself(workstation))
                    protocol::cutFields(frame.payload, WorkstationServer::kNamelessFieldBytes);
                payload = fromWire(frame.payload);
                room.emplace();
                if (!dispatchInOrder(workstation, *it, payload)) {
                    ++workstation.CnxRunsStopped;
                    return;
                }
            }
            return;
        } catch (...) {
            // Whether the message failed for lack of room: a log whose own
            // disk is full refuses the lines of every failure (these, and
            // those a guard wrote on the way up), which are not the
            // message's writes.
            const bool noRoom = room && room->ranOutOfRoom();
            // The failure's lines (and the caller's report of it) reach the
            // log together or not at all: the budget never leaves one
            // without the line that names its workstation.
            const logbudget::Group failure;
            const QString description = logFailure(workstation, frame.tag, payload);
            // A message that failed for lack of room on the disk is no fault
            // of the workstation: the full disk's own box tells the operator,
            // and the next messages are handled.
            if (noRoom) continue;
            ++workstation.CnxRunsStopped;
            subWorkstationDisable(workstation, 1, QString());
            throw AppError(kRaisedErrorNumber, description, kProcessDataText);
        }
    }
}

void subDecideResumesAwaitingName(clsWorkstation& workstation) {
    decideKeptResumes(workstation, workstation.ResumesAwaitingName,
                      [](const QStringList& f) { return std::pair(f, clsWorkstation::ResumeWait{}); });
}

void subDecideResumesAwaitingHolder(clsWorkstation& workstation) {
    decideKeptResumes(workstation, workstation.ResumesAwaitingHolder,
                      [](const clsWorkstation::AwaitedResume& r) { return std::pair(r.Fields, r.Wait); });
}

void subDecideHeldUpResumesNow(clsWorkstation& workstation, bool cutShort) {
    for (clsWorkstation::AwaitedResume r : std::exchange(workstation.ResumesAwaitingHolder, {})) {
        r.Wait.CutShort = cutShort;
        try {
            subSessionResume(workstation, r.Fields, r.Wait);
        } catch (...) {
            const logbudget::Group failure;
            logFailure(workstation, QByteArray(in::SessionResume), r.Fields.join(u'#'));
        }
    }
    handleKept(workstation);
}

}  // namespace modFunctions

namespace linkdispatch {

QStringList resumeFields(const QString& payload) {
    constexpr int kLastRead = 10;
    // The payload up to the separator after the last field read: the split
    // of the rest would cost a string a field, a million of them for a
    // megabyte of separators.
    qsizetype end = -1;
    for (int found = 0; found <= kLastRead; ++found)
        if ((end = payload.indexOf(u'#', end + 1)) < 0) break;
    QStringList fields =
        modGlobalFunctions::funSplitString(end < 0 ? payload : payload.left(end + 1), QStringLiteral("#"));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QString& f = fields[i];
        const qsizetype most = i == 9 ? kResumeAccountChars : kResumeFieldChars;
        if (i == 4) f.clear();
        else if (f.size() > most) f = f.left(most) + QStringLiteral("…");
    }
    return fields;
}

QString accountField(const QString& field) {
    return field.size() > kResumeAccountChars ? field.left(kResumeAccountChars) + QStringLiteral("…") : field;
}

QByteArray keptTag(int kind) { return inboundTags().key(static_cast<In>(kind)); }

std::optional<int> keptKind(const QByteArray& tag) {
    const auto it = inboundTags().constFind(tag);
    if (it == inboundTags().constEnd() || keptAs(*it) != Kept::Report) return std::nullopt;
    return static_cast<int>(*it);
}

bool isKeptEnd(const clsWorkstation::KeptReport& report) {
    bool number = false;
    const int state = report.Payload.trimmed().toInt(&number);
    return static_cast<In>(report.Kind) == In::WorkstationState && number && state < 5;
}

QString keptSummary(const QList<clsWorkstation::KeptReport>& kept) {
    // Each kind once, in the order it first came, with how many and the last.
    QList<int> kinds;
    QHash<int, std::pair<int, QString>> seen;
    int reports = 0;
    const clsWorkstation::KeptReport* end = nullptr;
    for (const auto& k : kept) {
        if (!seen.contains(k.Kind)) kinds << k.Kind;
        auto& [count, last] = seen[k.Kind];
        ++count;
        const QByteArray tag = keptTag(k.Kind);
        last = loggablePayload(tag, k.Payload).left(50);
        if (keptAs(static_cast<In>(k.Kind)) == Kept::Report) ++reports;
        if (!end && isKeptEnd(k)) end = &k;
    }
    QStringList parts;
    for (const int kind : kinds) {
        QString name = QString::fromLatin1(keptTag(kind));
        name.remove(QLatin1String("%$&")).remove(u'#');
        const auto& [count, last] = seen.value(kind);
        parts << QStringLiteral("%1 x%2 (the last: %3)").arg(name).arg(count).arg(last);
    }
    QString text = QStringLiteral("%1 report(s) and %2 request(s): ").arg(reports).arg(kept.size() - reports) +
                   parts.join(QStringLiteral(", "));
    if (end) text += QStringLiteral("; the end of its session (state %1) among them").arg(end->Payload.trimmed());
    return text;
}

}  // namespace linkdispatch
