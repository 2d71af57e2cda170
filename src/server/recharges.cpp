#include "server/recharges.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/messages.h"
#include "core/records.h"
#include "core/resources.h"
#include "core/workstation.h"
#include "database/carried_rows.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/row_writers.h"
#include "database/session_counts.h"
#include "server/account_lookup.h"
#include "server/carried_commands.h"
#include "server/protocol.h"
#include "server/session_booking.h"
#include "server/session_engine.h"
#include "server/session_support.h"
#include "server/session_writeback.h"

#include <algorithm>
#include <functional>

namespace {

using namespace sessionsupport;

// Where the sale goes: not in use, handed to the running session, carried
// for it (its workstation is coming back on a new connection while the old
// one, silent, still holds it: server/carried_commands.h), meant for a
// session that has ended or whose workstation went away, or for a session
// whose row names no computer (no resume could ever find it: a sale handed
// to it would be held for it for ever).
enum class Target { NotInUse, Session, Carried, Unreachable, Nameless };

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

// The time sold stays in the account, as one sold while the session is away.
constexpr qint32 kNamelessCredited = 11131;

void tellNameless(const clsWorkstation& w) {
    modMessageManager::funMsg(0, modFunctions::funLoadResString(
                                     kNamelessCredited, w.WorkstationName.isEmpty() ? w.PeerAddress : w.WorkstationName));
}

// The session's row names no computer (a row that is gone is not judged).
bool rowNamesNoComputer(const clsWorkstation& w) {
    const QVariant computer =
        dbMain.scalar(QStringLiteral("SELECT COALESCE(computer_name, '') FROM journ_sessions WHERE ID = ?"), w.SessionID);
    return computer.isValid() && computer.toString().isEmpty();
}

// A card or member: the sale, added to the account as it stands; for the
// session that holds the account, pending until its count takes it in.
// `table` and `key` name the row.
void rechargeAccount(const Sale& sale, const char* table, const char* key, const QVariant& account, double expiry,
                     bool unlimited, qint32 notFoundMessage, Target target, const std::shared_ptr<clsWorkstation>& w) {
    dbdetail::requireOpen(QLatin1String(table) == QLatin1String("cards") ? rsCards : rsClients);
    if (target == Target::Session && rowNamesNoComputer(*w)) target = Target::Nameless;
    const QString where = QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(key));
    if (!dbMain.scalar(QStringLiteral("SELECT 1 FROM %1").arg(QLatin1String(table)) + where, account).isValid()) {
        modMessageManager::funMsg(notFoundMessage);
        return;
    }
    if (target == Target::Session && carriedcommands::carriesSales(*w)) target = Target::Carried;
    qint32 income = 0;
    qint64 pending = 0;
    {
        sqlite::Transaction tr(dbMain);
        income = bookSale(sale);
        if (target == Target::Carried) carriedcommands::carrySale(*w, income, sale.timeSold);
        dbMain.run(QStringLiteral("UPDATE %1 SET date_expiry = ?, unlimited_play = ?, "
                                  "time_credit = MAX(0, COALESCE(time_credit, 0)) + ?")
                           .arg(QLatin1String(table)) +
                       where,
                   expiry, unlimited, sale.timeSold, account);
        if (target == Target::Session) pending = booking::storeSale(*w, income, sale.timeSold);
        tr.commit();
    }
    if (target == Target::Session) {
        booking::takeSale(*w, pending, income, sale.timeSold);
        sendRecharge(*w, sale.timeSold, expiry, unlimited);
    } else if (target == Target::Carried) {
        carriedcommands::tellSaleCarried(*w);
    } else if (target == Target::Unreachable) {
        tellUnreachable(*w, true);
    } else if (target == Target::Nameless) {
        tellNameless(*w);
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
        rechargeAccount(sale, "cards", "ID", card.ID, card.DateExpiry, card.UnlimitedPlay, 17, target, workstation);
    });
}

void subClientRecharge(const clsClient& client, float price, double timeSold, const QString& label,
                       const std::shared_ptr<clsWorkstation>& workstation) {
    guardRaise(QStringLiteral("modFunctions.subClientRechargeError"), [&] {
        const Target target = targetOf(workstation, 4, [&](const clsWorkstation& w) {
            return w.CurrentClient->login.compare(client.login, Qt::CaseInsensitive) == 0;
        });
        const Sale sale{4, EventTypeCode::MemberRecharged, 0, QVariant(), client.login, client.UnlimitedPlay, price, timeSold, label};
        rechargeAccount(sale, "clients", "login", client.login, client.DateExpiry, client.UnlimitedPlay, 81, target,
                        workstation);
    });
}

void subSelfservicePrePaidRecharge(const clsClient& account, float price, double timeSold, const QString& label,
                                   const std::shared_ptr<clsWorkstation>& workstation) {
    guardRaise(QStringLiteral("modFunctions.subSelfservicePrePaidRechargeError"), [&] {
        // A balance that lives on its workstation alone is carried nowhere:
        // sent to an old connection that is gone, it would reach no one.
        Target target = targetOf(workstation, 5, [&](const clsWorkstation& w) { return w.Key == account.login; });
        if (target == Target::Session && carriedcommands::carriesSales(*workstation)) target = Target::Unreachable;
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

namespace recharges {

DeletedSale deleteSale(qint32 incomeId, const QString& eventLabel, bool awayConfirmed) {
    return guardRaise(QStringLiteral("recharges.deleteSaleError"), [&]() -> DeletedSale {
        dbdetail::requireOpen(rsJournIncome);
        const sqlite::QueryResult sale = dbMain.query(
            QStringLiteral("SELECT Type, card_id, client_login, Time, unlimited_play FROM journ_income "
                           "WHERE ID = ? AND Type IN (2, 4)"),
            incomeId);
        if (sale.count() != 1) return {Deletion::NotFound, 0, {}, false};
        const bool card = sale.value(0, 0).toInt() == 2;
        clsCard c;
        clsClient m;
        c.ID = card ? sale.value(0, 1).toInt() : 0;
        m.login = card ? QString() : sale.value(0, 2).toString();
        if ((card ? modFunctions::funCardInUse(c, false) : modFunctions::funClientInUse(m, false)) != 0)
            return {Deletion::InUse, 0, {}, false};
        // Its workstation may play it: taken back behind its back, it would
        // be played refunded. One that left is taken back once the operator
        // knows it may have received the time.
        if (const auto handed = handedTo(incomeId); handed && (handed->connected || !awayConfirmed))
            return {Deletion::Handed, 0, handed->workstation, !handed->connected};
        const bool unlimited = sale.value(0, 4).toInt() != 0;
        const QVariant time = sale.value(0, 3);
        if (!unlimited && time.isNull()) return {Deletion::NotFound, 0, {}, false};
        const QString table = card ? QStringLiteral("cards") : QStringLiteral("clients");
        const QString where = card ? QStringLiteral(" WHERE ID = ?") : QStringLiteral(" WHERE login = ?");
        const QVariant key = card ? QVariant(c.ID) : QVariant(m.login);
        DeletedSale done{Deletion::Deleted, 0, {}, false};
        {
            sqlite::Transaction tr(dbMain);
            // The credit as it stands now, whatever a window showed.
            done.credit = dbMain.scalar(QStringLiteral("SELECT COALESCE(time_credit, 0) FROM ") + table + where, key).toDouble();
            if (!unlimited && done.credit < time.toDouble() - kCreditTolerance)
                return {Deletion::LacksTime, done.credit, {}, false};
            const qint32 event = card ? EventTypeCode::CardRechargeDeleted : EventTypeCode::MemberRechargeDeleted;
            addEvent(event, 0, c.ID, m.login, 0, eventLabel, EventTypeCode::level(event));
            modFunctionsDB::subDBDeleteIncome(incomeId);
            if (unlimited) {
                dbMain.run(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET unlimited_play = ?") + where, false, key);
            } else {
                // A credit short of the time by no more than the tolerance is 0.
                done.credit = std::max(0.0, done.credit - time.toDouble());
                dbMain.run(QStringLiteral("UPDATE ") + table +
                               QStringLiteral(" SET time_credit = MAX(0, COALESCE(time_credit, 0) - ?)") + where,
                           time.toDouble(), key);
            }
            tr.commit();
        }
        return done;
    });
}

bool handCarried(clsWorkstation& w, qint32 incomeId, double timeSold) {
    return guardRaise(QStringLiteral("recharges.handCarriedError"), [&] {
        qint64 pending = 0;
        double expiry = 0;
        bool unlimited = false;
        {
            sqlite::Transaction tr(dbMain);
            // The account as it stands: what the workstation is sent with the time.
            const sqlite::QueryResult account = dbMain.query(
                QStringLiteral("SELECT COALESCE(c.date_expiry, m.date_expiry, 0), COALESCE(c.unlimited_play, "
                               "m.unlimited_play, 0) FROM journ_income i LEFT JOIN cards c ON i.Type = 2 AND c.ID = "
                               "i.card_id LEFT JOIN clients m ON i.Type = 4 AND m.login = i.client_login WHERE i.ID = ?"),
                incomeId);
            carriedrows::removeSale(incomeId);
            if (account.count() != 1) {
                tr.commit();
                return false;
            }
            expiry = account.value(0, 0).toDouble();
            unlimited = account.value(0, 1).toInt() != 0;
            pending = booking::storeSale(w, incomeId, timeSold);
            tr.commit();
        }
        booking::takeSale(w, pending, incomeId, timeSold);
        sendRecharge(w, timeSold, expiry, unlimited);
        return true;
    });
}

std::optional<Handed> handedTo(qint32 incomeId) {
    const qint32 session = sessioncounts::handedTo(incomeId);
    if (session == 0) return std::nullopt;
    const sqlite::QueryResult row = dbMain.query(
        QStringLiteral("SELECT COALESCE(workstation_name, ''), COALESCE(computer_name, ''), "
                       "(SELECT COALESCE(address, '') FROM session_sales WHERE income_id = ? AND session_id = ? LIMIT 1) "
                       "FROM journ_sessions WHERE ID = ?"),
        incomeId, session, session);
    Handed handed;
    const QString computer = row.count() == 1 ? row.value(0, 1).toString() : QString();
    if (row.count() == 1)
        for (int column : {0, 2, 1})
            if (handed.workstation = row.value(0, column).toString(); !handed.workstation.isEmpty()) break;
    // Connected: holding the session, or its computer back on a connection
    // that may resume it yet.
    for (const auto& e : colWorkstations) {
        const clsWorkstation& w = *e.item;
        if (sessionengine::isConnected(w) &&
            (w.SessionID == session || (!computer.isEmpty() && w.ComputerName.compare(computer, Qt::CaseInsensitive) == 0)))
            handed.connected = true;
    }
    return handed;
}

}  // namespace recharges
