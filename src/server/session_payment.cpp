/*
 * Settles post-paid income rows at the counter, either from a workstation's tile through its
 * StickySessionID or from the list of unpaid sessions by session number. Both paths end in
 * settleRow. It takes the session's first type-1 income row and stamps it paid or cancelled with
 * the time and operator. It journals a payment event, all in one transaction. Sessions that any
 * record still holds as SessionID are left out of the list and refused, since their amount still
 * grows.
 */
#include "server/session_payment.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/session_support.h"

namespace {

// Writes the settlement into the post-paid income row of `session` (only an
// unsettled one when `onlyUnsettled`) and its event, in one transaction.
// False when there is no such row.
bool settleRow(qint32 session, bool paid, bool onlyUnsettled) {
    using modFunctions::funLoadResString;
    // -1 is what settle sets StickySessionID to, so a tile that has been settled already finds
    // nothing here.
    if (session == -1) return false;
    dbdetail::requireOpen(rsJournIncome);
    sqlite::Transaction tr(dbMain);
    // Only the income row of a post-paid session is ever settled here.
    const QVariant id = dbMain.scalar(
        QStringLiteral("SELECT ID FROM journ_income WHERE session_id = ? AND Type = 1") +
            (onlyUnsettled ? QStringLiteral(" AND ") + sessionpayment::unsettled() : QString()) +
            QStringLiteral(" ORDER BY ID LIMIT 1"),
        session);
    // No matching row: it returns before the commit, so nothing is written.
    if (!id.isValid()) return false;
    const QString postPaid = funLoadResString(10201);
    const QString canceled = funLoadResString(11022) + QStringLiteral(" - ");
    // A cancellation zeroes income and keeps paid false. Its label begins with the cancel text and
    // " - ", so it is never empty and the row fails unsettled() afterwards. Both labels are cut to
    // 50 characters.
    if (paid)
        dbMain.run(QStringLiteral("UPDATE journ_income SET paid = ?, date_stamp = ?, Label = ?, login = ? WHERE ID = ?"),
                   true, appclock::nowDay(), postPaid.left(50), sessionsupport::operatorLogin(), id);
    else
        dbMain.run(QStringLiteral("UPDATE journ_income SET paid = ?, date_stamp = ?, income = 0, Label = ?, login = ? "
                                  "WHERE ID = ?"),
                   false, appclock::nowDay(), (canceled + postPaid).left(50), sessionsupport::operatorLogin(), id);
    // The event carries the income row's ID alongside the session.
    sessionsupport::addEvent(EventTypeCode::SessionPayment, session, 0, QString(), id.toInt(),
                             (paid ? QString() : canceled) + funLoadResString(10339),
                             EventTypeCode::level(EventTypeCode::SessionPayment));
    tr.commit();
    return true;
}

void settle(clsWorkstation& w, bool paid) {
    // Unlike settleSession, the tile is not limited to unsettled rows.
    if (!settleRow(w.StickySessionID, paid, false)) return;
    // A cancelled charge leaves nothing to take.
    if (!paid) w.BookedBalance = 0;
    // The record lets go of the row, so a later pay or cancel on the tile returns at the -1 check.
    w.StickySessionID = -1;
}

}  // namespace

namespace modFunctions {
void subSessionPay(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subSessionPayError"), [&] { settle(w, true); });
}
void subSessionCancelPay(clsWorkstation& w) {
    guardRaise(QStringLiteral("modFunctions.subSessionCancelPayError"), [&] { settle(w, false); });
}
}  // namespace modFunctions

namespace sessionpayment {
// An intDefaultState of 2 selects ActivateWksn; any other value selects LockWksn.
QByteArray settledMessages() {
    return protocol::encode(intDefaultState == 2 ? protocol::out::ActivateWksn : protocol::out::LockWksn) +
           protocol::encode(protocol::out::EmptySerialzdUsr);
}

QString unsettled() { return QStringLiteral("COALESCE(paid, 0) = 0 AND COALESCE(Label, '') = ''"); }

namespace {
// Matches on SessionID only, whatever the record's connection. A StickySessionID held for payment
// does not count.
bool running(qint32 session) {
    for (const auto& e : colWorkstations)
        if (e.item->SessionID == session) return true;
    return false;
}

const QString kUnpaidQuery =
    QStringLiteral("SELECT i.session_id, j.workstation_name, j.computer_name, j.date_start, "
                   "COALESCE(j.time_connected, 0) + COALESCE(j.time_connected_offpeak, 0) + "
                   "COALESCE(j.time_disconnected, 0), i.income FROM journ_income i "
                   "LEFT JOIN journ_sessions j ON j.ID = i.session_id "
                   "WHERE i.Type = 1 AND i.session_id > 0 AND i.income > 0 AND COALESCE(i.paid, 0) = 0 "
                   "AND COALESCE(i.Label, '') = ''");
}  // namespace

QList<Unpaid> unpaid(int most) {
    return guardRaise(QStringLiteral("sessionpayment.unpaidError"), [&] {
        QList<Unpaid> rows;
        int runs = 0;
        // Rows of running sessions are skipped in the loop, so the LIMIT is widened by their
        // count. For example, with most 20 and 3 running, 23 rows are read and at most 20 are
        // kept.
        for (const auto& e : colWorkstations) runs += e.item->SessionID > 0;
        auto q = dbMain.cached(kUnpaidQuery + QStringLiteral(" ORDER BY i.session_id DESC LIMIT ?"));
        q->bindAll(most + runs);
        while (rows.size() < most && q->next()) {
            Unpaid u;
            u.session = q->int32(0);
            if (running(u.session)) continue;
            u.workstation = q->text(1);
            u.computer = q->text(2);
            u.start = q->real(3);
            u.used = q->real(4);
            u.amount = q->real(5);
            // This is the same threshold as settleSession's cancellation check; both sides are in
            // days.
            u.cancellable = u.used < dblPostPaidGraceTime;
            rows << u;
        }
        return rows;
    });
}

bool settleSession(qint32 session, bool paid) {
    return guardRaise(QStringLiteral("sessionpayment.settleSessionError"), [&] {
        if (session <= 0 || running(session)) return false;
        if (!paid) {
            const auto q = dbMain.scalar(
                QStringLiteral("SELECT COALESCE(time_connected, 0) + COALESCE(time_connected_offpeak, 0) + "
                               "COALESCE(time_disconnected, 0) FROM journ_sessions WHERE ID = ?"),
                session);
            // The used time is read again from the journal row. A missing row reads as 0 and is
            // allowed.
            if (q.toDouble() >= dblPostPaidGraceTime) return false;
        }
        // Its own workstation, at the counter's tile, is settled as the tile
        // settles it, and told.
        for (const auto& e : colWorkstations) {
            clsWorkstation& w = *e.item;
            // The first record holding the session for payment is settled as settle does it. It is
            // then sent settledMessages(). Only an unsettled row qualifies.
            if (w.StickySessionID != session) continue;
            if (!settleRow(session, paid, true)) return false;
            if (!paid) w.BookedBalance = 0;
            w.StickySessionID = -1;
            modGlobalFunctions::funSendData(w.Cnx, settledMessages(), true);
            return true;
        }
        // No record holds it for payment, so only the row changes and nothing is sent.
        return settleRow(session, paid, true);
    });
}
}  // namespace sessionpayment
