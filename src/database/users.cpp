/*
 * Reads and updates the users table through dbMain. Each function first calls requireOpen(rsUsers)
 * and runs its work inside guardRaise under its own procedure name, so a failure is raised under
 * that name. The look-up turns one row into a StoredUser, with integer columns read as booleans
 * through flag. The writes change one column of the row matched by login. The legacy pass rewrites
 * old-form passwords inside one transaction.
 */
#include "database/users.h"

#include "core/app_error.h"
#include "core/password_hash.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "database/db_main.h"
#include "database/row_writers.h"

namespace {
// NULL and 0 read as false, and any other integer as true, so 1 and -1 both grant the right.
bool flag(const QVariant& value) { return !value.isNull() && value.toLongLong() != 0; }
}  // namespace

namespace modFunctionsDB {

std::optional<StoredUser> funDBFindUser(const QString& login) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBFindUserError"), [&]() -> std::optional<StoredUser> {
        dbdetail::requireOpen(rsUsers);
        const sqlite::QueryResult row = dbMain.query(
            QStringLiteral("SELECT login, passwd, full_name, access_journals, access_unblock, access_del_recharge, access_cards, "
                           "access_card_creation, access_mass_card_creation, access_clients, access_client_creation, last_login "
                           "FROM users WHERE login = ?"),
            login);
        // An unknown login gives nullopt, while a database failure throws, so callers can tell the
        // two apart.
        if (row.isEmpty()) return std::nullopt;
        StoredUser found;
        clsUser& u = found.user;
        // The column indexes follow the order of the SELECT list, so adding a column there means
        // shifting every index after it.
        u.login = row.value(0, 0).toString();
        found.storedPassword = row.value(0, 1).toString();
        u.FullName = row.value(0, 2).toString();
        u.AccessJournals = flag(row.value(0, 3));
        u.AccessUnblock = flag(row.value(0, 4));
        u.AccessDelRecharge = flag(row.value(0, 5));
        u.AccessCards = flag(row.value(0, 6));
        u.AccessCardCreation = flag(row.value(0, 7));
        u.AccessMassCardCreation = flag(row.value(0, 8));
        u.AccessClients = flag(row.value(0, 9));
        u.AccessClientCreation = flag(row.value(0, 10));
        // A last_login that was never set reads as 0.
        u.DateLastLogin = row.value(0, 11).isNull() ? 0 : row.value(0, 11).toDouble();
        return found;
    });
}

sqlite::QueryResult funDBUserList() {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBUserListError"), [] {
        dbdetail::requireOpen(rsUsers);
        // SELECT * returns the table's own column order, which is the order callers index by.
        return dbMain.query(QStringLiteral("SELECT * FROM users ORDER BY login"));
    });
}

void subDBSetUserLastLogin(const QString& login, double when) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBSetUserLastLoginError"), [&] {
        dbdetail::requireOpen(rsUsers);
        // An UPDATE that matches no row changes nothing and raises nothing.
        dbMain.run(QStringLiteral("UPDATE users SET last_login = ? WHERE login = ?"), when, login);
    });
}

void subDBSetUserPassword(const QString& login, const QString& plain) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBSetUserPasswordError"), [&] {
        dbdetail::requireOpen(rsUsers);
        // The plain text is passed through operatorPasswordForStorage before it is bound, so it is
        // not written as given.
        dbMain.run(QStringLiteral("UPDATE users SET passwd = ? WHERE login = ?"), operatorPasswordForStorage(plain), login);
    });
}

void subDBHashLegacyPasswords() {
    guardRaise(QStringLiteral("modFunctionsDB.subDBHashLegacyPasswordsError"), [] {
        dbdetail::requireOpen(rsUsers);
        // Rows are addressed by rowid, so each UPDATE hits exactly the row that was read.
        const sqlite::QueryResult rows = dbMain.query(QStringLiteral("SELECT rowid, passwd FROM users"));
        // The key is read once and used to unscramble every legacy row.
        const QString key = resources::registryName();
        // All updates are committed together at the end, and an exception before then skips the
        // commit.
        sqlite::Transaction transaction(dbMain);
        for (int r = 0; r < rows.count(); ++r) {
            const QString stored = rows.value(r, 1).toString();
            // Rows already holding a hash are skipped, so running this again only converts rows
            // still in the old form. For example, with two rows of which one is hashed, one UPDATE
            // runs.
            if (passwordhash::isHash(stored)) continue;
            dbMain.run(QStringLiteral("UPDATE users SET passwd = ? WHERE rowid = ?"),
                       operatorPasswordForStorage(scrambler::unscramblePassword(stored, key)), rows.value(r, 0).toLongLong());
        }
        transaction.commit();
    });
}

}  // namespace modFunctionsDB
