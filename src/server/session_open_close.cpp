// The journal row of a session from its open to its close, and the record's
// session state kept in step with it.
#include "server/chat_history.h"
#include "server/session_engine.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/sessions_over.h"
#include "server/lockdown.h"
#include "server/protocol.h"
#include "server/recharge_selection.h"
#include "server/session_booking.h"
#include "server/session_support.h"
#include "server/session_writeback.h"

#include <algorithm>

namespace {

using namespace sessionsupport;

// The account records that do not belong to the session's kind start empty,
// so that neither the row nor the in-use tests name the previous customer's
// card or login (new records: a dialog may still hold the old ones).
void keepOnlyTheSessionsAccount(clsWorkstation& w) {
    if (w.SessionType != 2) w.CurrentCard = std::make_shared<clsCard>();
    if (w.SessionType != 4) w.CurrentClient = std::make_shared<clsClient>();
}

// The recharge dialog shows the account of this session: the card by its
// number, the member by its login.
bool showsTheAccountOf(const dialoghooks::RechargeAccount& shown, const clsWorkstation& w) {
    if (shown.type == 1) return shown.card != 0 && shown.card == w.CurrentCard->ID;
    if (shown.type == 2) return !shown.login.isEmpty() && shown.login == w.CurrentClient->login;
    return false;
}

qint32 stateEvent(qint16 state) {
    switch (state) {
    case 6: return EventTypeCode::SessionConnected;
    case 5: return EventTypeCode::SessionDisconnected;
    case 7: return EventTypeCode::FreeSession;
    default: return 0;
    }
}

qint32 stateEventText(qint32 event) {
    switch (event) {
    case EventTypeCode::SessionConnected: return 10570;
    case EventTypeCode::SessionDisconnected: return 10571;
    default: return 10625;
    }
}

}  // namespace

namespace sessionengine {

bool holdsSession(const clsWorkstation& w) { return w.SessionID > 0; }

bool sessionRunning(const clsWorkstation& w) { return holdsSession(w) && w.State >= 5; }

bool isConnected(const clsWorkstation& w) {
    return colWorkstations.item(w.Key).get() == &w && w.Cnx && w.Cnx->state() == QAbstractSocket::ConnectedState;
}

bool closeSessionRow(clsWorkstation& w) {
    if (!holdsSession(w)) return false;
    dbdetail::requireOpen(rsJournSessions);
    const auto row = sessionwriteback::heldRow(w);
    if (!row) return false;
    // The server closes it: its workstation may go on, unseen.
    booking::closeStretch(w);
    closeSessionRow(w, *row);
    return true;
}

void closeSessionRow(clsWorkstation& w, const sessionwriteback::HeldRow& row) {
    // A session that ran gets what was reported since the last pass (or
    // since its open, when no pass saw it running); any row its names.
    booking::writeFinal(w, row);
    // It ends as of the report being handled, for one kept while a resume
    // waited (its end came then), or as of the moment the connection went,
    // for a record that has stood for it since; never before it began.
    const double now = appclock::nowDay();
    const double at = w.KeptReportAt > 0 ? w.KeptReportAt : w.GoneAt > 0 ? w.GoneAt : now;
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET date_end = ? WHERE ID = ?"),
               std::clamp(at, std::min(w.StartTime, now), now), w.SessionID);
    addEvent(EventTypeCode::SessionClosed, w.StickySessionID, 0, QString(), 0, label(10338, w),
             EventTypeCode::level(EventTypeCode::SessionClosed));
}

bool endHeldSession(clsWorkstation& w) {
    if (!holdsSession(w)) return true;
    bool ended = false;
    {
        sqlite::Transaction tr(dbMain);
        ended = sessionwriteback::endSessionRow(w, true);
        tr.commit();
    }
    if (ended) finishClose(w);
    w.SessionID = -1;
    return isConnected(w);
}

void endReported(clsWorkstation& w) {
    if (!blnDBOpen || !holdsSession(w) || !w.SessionRan || w.State >= 5 || (w.SessionType != 2 && w.SessionType != 4))
        return;
    // A failure leaves the session to the next pass, which tries again.
    guardLog(QStringLiteral("sessionengine.endReportedError"), [&] {
        dbdetail::requireOpen(rsJournSessions);
        bool ended = false;
        {
            sqlite::Transaction tr(dbMain);
            ended = sessionwriteback::endSessionRow(w, false);
            tr.commit();
        }
        if (ended) finishClose(w);
    });
}

void finishClose(clsWorkstation& w) {
    w.SessionID = -1;
    w.Status = 1;
    w.UnlimitedPlay = false;
    // What the close booked is what the counter shows and settles.
    if (w.SessionType == 1) booking::carryStoredAmount(w);
    if (w.UserRightsUnlocked) {
        modFunctions::subWorkstationLockdown(w);
        w.UserRightsUnlocked = false;
    }
    if (blnRechargeOpen && showsTheAccountOf(dialoghooks::rechargeAccount, w)) dialoghooks::unloadRecharge();
    modFunctions::subStatusBarMessageRemove(chathistory::noticeKey(w));
}

}  // namespace sessionengine

namespace modFunctions {

void subSessionOpen(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subSessionOpenError"), [&] {
        // A row for a workstation that is gone would never be closed.
        if (!sessionengine::isConnected(w)) return;
        dbdetail::requireOpen(rsJournSessions);
        if (!sessionengine::endHeldSession(w)) return;
        keepOnlyTheSessionsAccount(w);
        booking::takeSession(w);
        const QString op = operatorLogin();
        const qint32 card = w.CurrentCard->ID;
        const QString login = w.CurrentClient->login;
        qint32 id = 0;
        {
            sqlite::Transaction tr(dbMain);
            // The names the record knows tie the row to its computer from
            // the start: a resume after a break or a crash is taken from it.
            dbMain.run(QStringLiteral("INSERT INTO journ_sessions (card_id, client_login, date_start, type, login, "
                                      "computer_name, workstation_name) "
                                      "VALUES (?, ?, ?, ?, ?, NULLIF(?, ''), NULLIF(?, ''))"),
                       card, login, w.StartTime, w.SessionType, op, booking::computerName(w),
                       booking::workstationName(w));
            id = static_cast<qint32>(dbMain.lastInsertId());
            if (w.SessionType == 1)
                dbMain.run(QStringLiteral("INSERT INTO journ_income (session_id, Type, date_stamp, login) VALUES (?, ?, ?, ?)"),
                           id, 1, w.StartTime, op);
            addEvent(EventTypeCode::SessionOpened, id, card, login, 0, label(10337, w),
                     EventTypeCode::level(EventTypeCode::SessionOpened));
            if (const qint32 event = stateEvent(w.State))
                addEvent(event, id, card, login, 0, label(stateEventText(event), w), EventTypeCode::level(event));
            booking::startCount(w, id);
            // Its computer has gone on: a post-paid session over that it ran
            // before is resumed by it no more.
            sessionsover::wentOn(id, booking::computerName(w));
            tr.commit();
        }
        w.SessionID = w.StickySessionID = id;
        sessionengine::tookSession(w);
        w.LastVisitedTitle.clear();
        w.LastVisitedURL.clear();
        w.Status = 1;
        w.ChatHistory = QStringList();
        send(w, protocol::out::SessionID, {QString::number(id)});
    });
}

void subSessionOpenFree(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subSessionOpenFreeError"), [&] {
        send(w, protocol::out::SessionFree);
        w.StartTime = appclock::nowDay();
        w.State = 7;
        // The free service: the tile and the panel show it as such, and no
        // account of an earlier session stays on the record.
        w.SessionType = 3;
        subSessionOpen(w);
    });
}

void subSessionClose(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subSessionCloseError"), [&] {
        if (!blnDBOpen || !sessionengine::holdsSession(w)) return;
        {
            sqlite::Transaction tr(dbMain);
            // Its workstation reported the end (a session the pass ends, not
            // ended yet): ended as the pass would end it. Else it may go on,
            // and may be resumed.
            if (w.SessionRan && w.State < 5) {
                if (!sessionwriteback::endSessionRow(w, false)) return;
            } else if (!sessionengine::closeSessionRow(w)) {
                return;
            }
            tr.commit();
        }
        sessionengine::finishClose(w);
    });
}

}  // namespace modFunctions
