#pragma once
// Switching the operator functions of the main window on and off by the
// rights of an operator record. Each procedure sets the Enabled state of a
// fixed list of the main window's buttons and menu entries (found by name,
// see main_window_controls.h); a missing control is logged and raised as
// error 4646, the controls after it keeping their state.

class clsUser;

namespace modFunctions {
// Journal filters, exports, prints, period and type choices, history entries;
// without the journal right the income and session tabs are set up afresh.
void subSetAccessJournal(const clsUser& user);
// Free-session commands; tells every connected workstation which credentials
// unlock it locally ("PasswordMangr").
void subSetAccessUnblock(const clsUser& user);
void subSetAccessCards(const clsUser& user);
void subSetAccessClients(const clsUser& user);
void subSetAccessCardCreation(const clsUser& user);
void subSetAccessMassCardCreation(const clsUser& user);
void subSetAccessClientCreation(const clsUser& user);
}  // namespace modFunctions

namespace gating {
// All seven, in the order every log-on and log-off runs them.
void applyAll(const clsUser& user);
}  // namespace gating
