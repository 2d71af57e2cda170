#pragma once
// The operators table (users): the look-up of the log-on, the list of the
// operator administration window, and the narrow writes that touch one column.
// The other writers of the table are in row_writers.h.

#include "core/user.h"
#include "platform/sqlite_query_result.h"

#include <QString>
#include <optional>

// An operator row: the record (its Passwd left empty) and the stored password
// form, which only passwordhash::verify reads.
struct StoredUser {
    clsUser user;
    QString storedPassword;
};

namespace modFunctionsDB {
// The row whose login equals the text (logins compare without case); none
// when there is no such row. A failure (the database closed among others) is
// logged and raised as error 4646.
std::optional<StoredUser> funDBFindUser(const QString& login);
// Every operator row, ordered by login.
sqlite::QueryResult funDBUserList();
// Sets last_login of the row; nothing when no row has the login.
void subDBSetUserLastLogin(const QString& login, double when);
// Sets only the password of the row (stored as a hash); nothing when no row
// has the login.
void subDBSetUserPassword(const QString& login, const QString& plain);
// Replaces every password still stored in the old reversible form by a hash
// of the same password. Run once the tables are open.
void subDBHashLegacyPasswords();
}  // namespace modFunctionsDB
