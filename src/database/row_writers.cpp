/*
 * Writes single rows of the services, users, clients and income tables with bound values. Each
 * call checks that its table is open, and all but funDBAddUser report failure through guardRaise
 * under their own error name. Operator passwords are stored only as what
 * operatorPasswordForStorage returns, both when added and when rewritten. Deleting a member is
 * followed by an event, and deleting an income row takes its session counts and carried rows with
 * it in one transaction.
 */
#include "database/row_writers.h"

#include "core/app_error.h"
#include "core/password_hash.h"
#include "core/records.h"
#include "core/resources.h"
#include "core/user.h"
#include "database/carried_rows.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/session_counts.h"

namespace modFunctionsDB {

QString operatorPasswordForStorage(const QString& plain) { return passwordhash::hash(plain); }

namespace {
// The placeholders follow the order in which subDBUpdateService binds Label, Price, Stock,
// stock_mode and stock_min_alert, then the ID of its WHERE.
const QString kServiceFields = QStringLiteral("Label = ?, Price = ?, Stock = ?, stock_mode = ?, stock_min_alert = ?");
// The list ends without a comma so the WHERE follows directly; subDBUpdateUser binds the eight
// rights in this order.
const QString kUserRightsFields = QStringLiteral(
    "access_journals = ?, access_unblock = ?, access_del_recharge = ?, access_cards = ?, "
    "access_card_creation = ?, access_mass_card_creation = ?, access_clients = ?, access_client_creation = ?");

// Deletes the row of `table` whose key equals the value; true when one went.
template <class K>
bool deleteRow(const TableCursor& cursor, const char* key, const K& value) {
    // Only the value is bound; the table name comes from the cursor and the key from a literal,
    // both written into the SQL text.
    dbdetail::requireOpen(cursor);
    return dbMain.run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(cursor.name(), QLatin1String(key)), value) > 0;
}
}  // namespace

void subDBAddService(const clsService& s) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBAddServiceError"), [&] {
        dbdetail::requireOpen(rsServices);
        dbMain.run(QStringLiteral("INSERT INTO services (Label, Price, Stock, stock_mode, stock_min_alert) VALUES (?, ?, ?, ?, ?)"),
                   s.Label, s.Price, s.Stock, s.StockMode, s.StockMinAlert);
    });
}

// catch (...) turns every failure into False, including a closed database, the primary-key clash
// of a repeated login (compared without case) and the empty-login check. None of these is logged.
bool funDBAddUser(const clsUser& u) {
    // Every failure, an existing login above all, is the answer False.
    try {
        dbdetail::requireOpen(rsUsers);
        dbMain.run(QStringLiteral("INSERT INTO users (login, full_name, passwd, access_journals, access_unblock, "
                                  "access_del_recharge, access_cards, access_card_creation, access_mass_card_creation, "
                                  "access_clients, access_client_creation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   u.login, u.FullName, operatorPasswordForStorage(u.Passwd), u.AccessJournals, u.AccessUnblock,
                   u.AccessDelRecharge, u.AccessCards, u.AccessCardCreation, u.AccessMassCardCreation, u.AccessClients,
                   u.AccessClientCreation);
        return true;
    } catch (...) {
        return false;
    }
}

void subDBUpdateService(const clsService& s) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBUpdateServiceError"), [&] {
        dbdetail::requireOpen(rsServices);
        dbMain.run(QStringLiteral("UPDATE services SET ") + kServiceFields + QStringLiteral(" WHERE ID = ?"), s.Label, s.Price,
                   s.Stock, s.StockMode, s.StockMinAlert, s.ID);
    });
}

void subDBUpdateUser(const clsUser& u, bool writePassword) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBUpdateUserError"), [&] {
        dbdetail::requireOpen(rsUsers);
        // head ends with ", " so the rights follow it, and first... binds head's placeholders
        // before the rights and the login. Example: with the password, full_name and passwd come
        // first, making eleven parameters in all.
        const auto rights = [&](const QString& head, const auto&... first) {
            return dbMain.run(QStringLiteral("UPDATE users SET ") + head + kUserRightsFields + QStringLiteral(" WHERE login = ?"),
                              first..., u.AccessJournals, u.AccessUnblock, u.AccessDelRecharge, u.AccessCards,
                              u.AccessCardCreation, u.AccessMassCardCreation, u.AccessClients, u.AccessClientCreation, u.login);
        };
        if (writePassword)
            rights(QStringLiteral("full_name = ?, passwd = ?, "), u.FullName, operatorPasswordForStorage(u.Passwd));
        else
            rights(QStringLiteral("full_name = ?, "), u.FullName);
    });
}

void subDBUpdateClient(const clsClient& c) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBUpdateClientError"), [&] {
        dbdetail::requireOpen(rsClients);
        dbMain.run(QStringLiteral("UPDATE clients SET full_name = ?, passwd = ?, comment = ?, active = ? WHERE login = ?"),
                   c.FullName, c.Password, c.Comment, c.Active, c.login);
    });
}

bool funDBUpdateClientPassword(const QString& login, double dateCreation, const QString& password) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBUpdateClientPasswordError"), [&] {
        dbdetail::requireOpen(rsClients);
        // COALESCE lets a row whose date_creation is Null match a dateCreation of 0.
        return dbMain.run(QStringLiteral("UPDATE clients SET passwd = ? WHERE login = ? AND COALESCE(date_creation, 0) = ?"),
                          password, login, dateCreation) > 0;
    });
}

void subDBDeleteService(const clsService& s) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBDeleteServiceError"), [&] { deleteRow(rsServices, "ID", s.ID); });
}

void subDBDeleteUser(const clsUser& u) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBDeleteUserError"), [&] { deleteRow(rsUsers, "login", u.login); });
}

void subDBDeleteClient(const clsClient& c) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBDeleteClientError"), [&] {
        // The event is written only when a row went, so deleting an unknown login writes none.
        if (deleteRow(rsClients, "login", c.login))
            subDBAddEvent(EventTypeCode::MemberDeleted, 0, 0, c.login, 0, modFunctions::funLoadResString(10875),
                          EventTypeCode::level(EventTypeCode::MemberDeleted));
    });
}

void subDBDeleteIncome(qint32 incomeId) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBDeleteIncomeError"), [&] {
        // The income row, its session counts and its carried row go together: a throw from any
        // step skips the commit.
        sqlite::Transaction tr(dbMain);
        deleteRow(rsJournIncome, "ID", incomeId);
        sessioncounts::forgetSale(incomeId);
        carriedrows::removeSale(incomeId);
        tr.commit();
    });
}

}  // namespace modFunctionsDB
