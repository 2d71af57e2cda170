#pragma once
// Log-on and log-off of operators. There is always one current operator,
// objCurrentUser (core/user.h); nobody while its login is empty.
//
// Two kinds of operator: the built-in administrator (login genAdminLogon,
// password strAdminPassword, every right, no row in the database, the only
// one who can log on while the database is closed) and the accounts of the
// users table. After every log-on and log-off the main window is gated by
// the operator's rights, its tabs are rebuilt and the status bar shows who
// is logged on.

#include <QString>

class clsUser;

namespace modFunctions {
// Tests user.login (as typed) and user.Passwd. True: the operator is logged
// on, `user` is filled from the account and has become objCurrentUser.
// False: wrong login or password (or the database closed for an account);
// nothing changes. A failure is logged and raised as error 4646.
bool subUserLogin(clsUser& user);
// Logs the operator held in `user` off (after message 72 when ask is true),
// empties the record, and brings the next operator in through the log-on
// window; returns once somebody is logged on (or at once when the answer to
// message 72 was No). A failure is logged and raised as error 4646.
bool funUserLogoff(clsUser& user, bool ask);
}  // namespace modFunctions

namespace logon {
// The login names the built-in administrator (letter case aside).
bool isAdminLogin(const QString& login);
}  // namespace logon
