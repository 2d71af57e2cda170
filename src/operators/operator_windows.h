#pragma once
// What the main window calls of the operators subsystem: the log-off (which
// brings the next operator in through the log-on dialog) and the operator
// windows opened from the Tools menu, each modal over its owner.

class QWidget;
class clsUser;

namespace modFunctions {
// Logs `user` off (asking first when `ask`) and returns when the log-on
// dialog has closed.
bool funUserLogoff(clsUser& user, bool ask);
}

namespace operators {
void showUserAdmin(QWidget* owner);         // frmUserAdmin
void showPasswdChange(QWidget* owner);      // frmPasswdChange: the workstation administrator password
void showPasswdChangeUser(QWidget* owner);  // frmPasswdChangeUser: the operator's own password
}  // namespace operators
