#pragma once
// The operator windows the Tools menu opens, each modal over its owner. The
// operators code declares them with its windows; this stand-in header goes
// with operators_pending.cpp when that code is merged.

class QWidget;

namespace modFunctions {
void subShowUserAdmin(QWidget* owner);         // frmUserAdmin
void subShowPasswdChange(QWidget* owner);      // frmPasswdChange: the workstation administrator password
void subShowPasswdChangeUser(QWidget* owner);  // frmPasswdChangeUser: the operator's own password
}  // namespace modFunctions
