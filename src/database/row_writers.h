#pragma once
// Inserts, updates and deletes of one row of the goods, operators, members
// and income tables. An update or delete whose key matches no row does nothing.

#include <QString>

class clsService;
class clsUser;
class clsClient;

namespace modFunctionsDB {

void subDBAddService(const clsService& service);
// True when the operator row was stored; false (silently) otherwise, e.g. for
// a login that exists already or is empty.
bool funDBAddUser(const clsUser& user);
void subDBUpdateService(const clsService& service);
// Rewrites full name, rights and (unless writePassword is false) the password
// of the row with the record's login.
void subDBUpdateUser(const clsUser& user, bool writePassword = true);
void subDBUpdateClient(const clsClient& client);
// Stores a member's new password, and nothing else of his row, when the row
// of `login` is still the member created at `dateCreation` (not deleted and
// given again): false when no row took it.
bool funDBUpdateClientPassword(const QString& login, double dateCreation, const QString& password);
void subDBDeleteService(const clsService& service);
void subDBDeleteUser(const clsUser& user);
// Writes event 62 after a row was deleted.
void subDBDeleteClient(const clsClient& client);
void subDBDeleteIncome(qint32 incomeId);

// The stored form of an operator's password (users.passwd): a salted hash
// (core/password_hash.h); every writer of that column goes through here.
QString operatorPasswordForStorage(const QString& plain);

}  // namespace modFunctionsDB
