#include "server/session_payment.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/protocol.h"
#include "server/session_support.h"

namespace {

void settle(clsWorkstation& w, bool paid) {
    using modFunctions::funLoadResString;
    if (w.StickySessionID == -1) return;
    dbdetail::requireOpen(rsJournIncome);
    {
        sqlite::Transaction tr(dbMain);
        // Only the income row of a post-paid session is ever settled here.
        const QVariant id = dbMain.scalar(
            QStringLiteral("SELECT ID FROM journ_income WHERE session_id = ? AND Type = 1 ORDER BY ID LIMIT 1"),
            w.StickySessionID);
        if (!id.isValid()) return;
        const QString postPaid = funLoadResString(10201);
        const QString canceled = funLoadResString(11022) + QStringLiteral(" - ");
        if (paid)
            dbMain.run(QStringLiteral("UPDATE journ_income SET paid = ?, date_stamp = ?, Label = ?, login = ? WHERE ID = ?"),
                       true, appclock::nowDay(), postPaid.left(50), sessionsupport::operatorLogin(), id);
        else
            dbMain.run(QStringLiteral("UPDATE journ_income SET paid = ?, date_stamp = ?, income = 0, Label = ?, login = ? "
                                      "WHERE ID = ?"),
                       false, appclock::nowDay(), (canceled + postPaid).left(50), sessionsupport::operatorLogin(), id);
        sessionsupport::addEvent(EventTypeCode::SessionPayment, w.StickySessionID, 0, QString(), id.toInt(),
                                 (paid ? QString() : canceled) + funLoadResString(10339),
                                 EventTypeCode::level(EventTypeCode::SessionPayment));
        tr.commit();
    }
    // A cancelled charge leaves nothing to take.
    if (!paid) w.BookedBalance = 0;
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
QByteArray settledMessages() {
    return protocol::encode(intDefaultState == 2 ? protocol::out::ActivateWksn : protocol::out::LockWksn) +
           protocol::encode(protocol::out::EmptySerialzdUsr);
}
}  // namespace sessionpayment
