#include "server/recharges.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/messages.h"
#include "core/records.h"
#include "core/resources.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/protocol.h"
#include "server/session_booking.h"
#include "server/session_engine.h"
#include "server/session_support.h"
#include "server/session_writeback.h"

#include <algorithm>
#include <functional>

namespace {

using namespace sessionsupport;

// Where the sale goes: not in use, handed to the running session, or meant
// for a session that has ended or whose workstation went away.
enum class Target { NotInUse, Session, Unreachable };

// What the session's journal row and record say. A session that has been
// opened but not yet reported running still counts: the workstation takes
// the time in with the credit it was given, and writing the stored credit
// instead would be overwritten by its first report.
enum class Row { Missing, NotYetRunning, SeenRunning };

Row sessionRow(const clsWorkstation& w) {
    const auto row = sessionwriteback::heldRow(w);
    if (!row) return Row::Missing;
    return row->ran ? Row::SeenRunning : Row::NotYetRunning;
}

// A session seen running whose workstation has since reported it over is
// closed by the next tick, which may clear the account's credit (the
// keep-credit constants). A sale in that moment closes it first, as the tick
// would, so that the time sold goes into the credit after that close and is
// never cleared with it.
Target targetOf(const std::shared_ptr<clsWorkstation>& w, qint16 type,
                const std::function<bool(const clsWorkstation&)>& onAccount) {
    if (!w) return Target::NotInUse;
    const bool held = sessionengine::isConnected(*w) && sessionengine::holdsSession(*w) && w->SessionType == type &&
                      onAccount(*w);
    if (!held) return Target::Unreachable;
    if (w->State >= 5) return Target::Session;
    switch (sessionRow(*w)) {
    case Row::NotYetRunning: return Target::Session;
    case Row::SeenRunning: sessionengine::endHeldSession(*w); break;
    case Row::Missing: break;
    }
    return Target::Unreachable;
}

struct Sale {
    qint32 incomeType;
    qint32 event;
    qint32 cardId;          // of the event
    QVariant incomeCardId;  // of the income row: null where no card belongs
    QString clientLogin;
    std::optional<bool> unlimited;  // not written for a self-service balance
    float price;
    double timeSold;
    QString label;
};

// The income row and its event; returns the row's ID.
qint32 bookSale(const Sale& s) {
    dbdetail::requireOpen(rsJournIncome);
    dbMain.run(QStringLiteral("INSERT INTO journ_income (Type, card_id, client_login, income, date_stamp, Time, Label, "
                              "paid, login, unlimited_play) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               s.incomeType, s.incomeCardId, s.clientLogin.isEmpty() ? QVariant() : QVariant(s.clientLogin), s.price,
               appclock::nowDay(), s.timeSold, s.label.left(50), true, operatorLogin(),
               s.unlimited ? QVariant(*s.unlimited ? -1 : 0) : QVariant());
    const qint32 income = static_cast<qint32>(dbMain.lastInsertId());
    addEvent(s.event, 0, s.cardId, s.clientLogin, income, modFunctions::funLoadResString(10340),
             EventTypeCode::level(s.event));
    return income;
}

void sendRecharge(const clsWorkstation& w, double timeSold, double expiry, bool unlimited) {
    send(w, protocol::out::RechargeCard,
         {modGlobalFunctions::funDblToStr(timeSold), modGlobalFunctions::funDblToStr(expiry), flagText(unlimited)});
}

// The account's credit took the time sold (a card or a member), or the sale
// is booked only (a self-service balance lives on its workstation alone).
constexpr qint32 kUnreachableCredited = 11031, kUnreachableBookedOnly = 11032;

void tellUnreachable(const clsWorkstation& w, bool credited) {
    modMessageManager::funMsg(
        0, modFunctions::funLoadResString(credited ? kUnreachableCredited : kUnreachableBookedOnly, w.WorkstationName));
}

// A card or member: the sale, then the account row. `table` and `key` name
// the row; the account is the caller's record after the sale.
void rechargeAccount(const Sale& sale, const char* table, const char* key, const QVariant& account, double expiry,
                     bool unlimited, double creditAfterSale, qint32 notFoundMessage, Target target,
                     const std::shared_ptr<clsWorkstation>& w) {
    dbdetail::requireOpen(QLatin1String(table) == QLatin1String("cards") ? rsCards : rsClients);
    const QString where = QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(key));
    if (!dbMain.scalar(QStringLiteral("SELECT 1 FROM %1").arg(QLatin1String(table)) + where, account).isValid()) {
        modMessageManager::funMsg(notFoundMessage);
        return;
    }
    {
        sqlite::Transaction tr(dbMain);
        bookSale(sale);
        const QString set = QStringLiteral("UPDATE %1 SET date_expiry = ?, unlimited_play = ?").arg(QLatin1String(table));
        switch (target) {
        case Target::Session:
            dbMain.run(set + QStringLiteral(", time_credit = ?") + where, expiry, unlimited,
                       booking::creditWithSale(*w, sale.timeSold), account);
            break;
        case Target::NotInUse:
            dbMain.run(set + QStringLiteral(", time_credit = ?") + where, expiry, unlimited, creditAfterSale, account);
            break;
        case Target::Unreachable:
            // The workstation would have added the time to the credit it
            // counted; the stored credit takes it instead.
            dbMain.run(set + QStringLiteral(", time_credit = MAX(0, COALESCE(time_credit, 0)) + ?") + where, expiry,
                       unlimited, sale.timeSold, account);
            break;
        }
        tr.commit();
    }
    if (target == Target::Session) {
        // The workstation adds the time to the credit it counts; until one of
        // its reports carries it, the account is booked with it.
        booking::takeSale(*w, sale.timeSold);
        sendRecharge(*w, sale.timeSold, expiry, unlimited);
    } else if (target == Target::Unreachable) {
        tellUnreachable(*w, true);
    }
}

}  // namespace

namespace modFunctions {

void subCardRecharge(const clsCard& card, float price, double timeSold, const QString& label,
                     const std::shared_ptr<clsWorkstation>& workstation) {
    guardRaise(QStringLiteral("modFunctions.subCardRechargeError"), [&] {
        const Target target =
            targetOf(workstation, 2, [&](const clsWorkstation& w) { return w.CurrentCard->ID == card.ID; });
        const Sale sale{2, EventTypeCode::CardRecharged, card.ID, card.ID, QString(), card.UnlimitedPlay, price, timeSold, label};
        rechargeAccount(sale, "cards", "ID", card.ID, card.DateExpiry, card.UnlimitedPlay, card.TimeCredit, 17, target,
                        workstation);
    });
}

void subClientRecharge(const clsClient& client, float price, double timeSold, const QString& label,
                       const std::shared_ptr<clsWorkstation>& workstation) {
    guardRaise(QStringLiteral("modFunctions.subClientRechargeError"), [&] {
        const Target target = targetOf(workstation, 4, [&](const clsWorkstation& w) {
            return w.CurrentClient->login.compare(client.login, Qt::CaseInsensitive) == 0;
        });
        const Sale sale{4, EventTypeCode::MemberRecharged, 0, QVariant(), client.login, client.UnlimitedPlay, price, timeSold, label};
        rechargeAccount(sale, "clients", "login", client.login, client.DateExpiry, client.UnlimitedPlay,
                        client.TimeCredit, 81, target, workstation);
    });
}

void subSelfservicePrePaidRecharge(const clsClient& account, float price, double timeSold, const QString& label,
                                   const std::shared_ptr<clsWorkstation>& workstation) {
    guardRaise(QStringLiteral("modFunctions.subSelfservicePrePaidRechargeError"), [&] {
        const Target target =
            targetOf(workstation, 5, [&](const clsWorkstation& w) { return w.Key == account.login; });
        {
            sqlite::Transaction tr(dbMain);
            bookSale(Sale{5, EventTypeCode::SelfServicePrePaidRecharge, 0, 0, QString(), std::nullopt, price, timeSold, label});
            tr.commit();
        }
        if (target == Target::Session) sendRecharge(*workstation, timeSold, account.DateExpiry, account.UnlimitedPlay);
        else if (target == Target::Unreachable) tellUnreachable(*workstation, false);
    });
}

}  // namespace modFunctions
