/*
 * Enables and disables main-window buttons and menu entries, which are looked up by name,
 * according to an operator's rights. Each procedure combines those rights with the open-database
 * flag and, for prints, with whether a default printer is set. It runs under a guard whose error
 * key names the procedure, and touches controls only while the main window is known. applyAll runs
 * Cards and Clients last, so they have the final word on workstation buttons 11 and 12, which
 * subSetAccessJournal also sets.
 */
#include "operators/gating.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/journal.h"
#include "operators/main_window_controls.h"
#include "operators/operator_hooks.h"
#include "server/link_send.h"
#include "server/protocol.h"

namespace {
using namespace mainwindow;

void set(const QString& name, bool enabled) { setEnabled(control(name), enabled); }
bool on(const QString& name) { return isEnabled(control(name)); }
void setElement(const QString& array, int index, bool enabled) { setEnabled(element(array, index), enabled); }
// Applies to every element of the array from index `first` onward.
void setAll(const QString& array, int first, bool enabled) {
    for (QObject* e : elements(array, first)) setEnabled(e, enabled);
}

// Runs the body of a gating procedure: its controls only while the main
// window is known.
template <class F>
void gate(const char* procedure, F&& controls) {
    // The error key becomes, for example, "modFunctions.subSetAccessCardsError".
    guardRaise(QStringLiteral("modFunctions.%1Error").arg(QLatin1String(procedure)), [&] {
        if (mainWindowForGating()) controls();
    });
}

// One journal tab: filter, export and print buttons and their menu entries.
// Export and print are only ever narrowed here; their results enable them.
void gateJournalTab(const QString& tab, bool journals, bool printer) {
    set(QStringLiteral("cmd%1Filter").arg(tab), journals);
    set(QStringLiteral("cmd%1Export").arg(tab), on(QStringLiteral("cmd%1Export").arg(tab)) && journals);
    set(QStringLiteral("cmd%1Print").arg(tab), printer && on(QStringLiteral("cmd%1Print").arg(tab)) && journals);
    set(QStringLiteral("mnu%1Apply").arg(tab), journals);
    set(QStringLiteral("mnu%1Export").arg(tab), on(QStringLiteral("cmd%1Export").arg(tab)));
    set(QStringLiteral("mnu%1Print").arg(tab), on(QStringLiteral("cmd%1Print").arg(tab)));
}
}  // namespace

namespace modFunctions {

void subSetAccessJournal(const clsUser& user) {
    const bool J = user.AccessJournals, C = user.AccessCards, L = user.AccessClients, D = blnDBOpen;
    // Prints also need a default printer name.
    const bool P = !strDefaultPrinterName.isEmpty();
    guardRaise(QStringLiteral("modFunctions.subSetAccessJournalError"), [&] {
        if (mainWindowForGating()) {
            gateJournalTab(QStringLiteral("Income"), J, P);
            gateJournalTab(QStringLiteral("Session"), J, P);
            setAll(QStringLiteral("optIncomeFilter"), 0, J);
            setAll(QStringLiteral("optSessionFilter"), 0, J);
            // These two arrays start at element 1, so their element 0 keeps its state.
            setAll(QStringLiteral("chkTypeIncome"), 1, J);
            setAll(QStringLiteral("chkSessStatType"), 1, J);
            // Element 5 of each card and client menu and button array needs both the open database
            // and the journal right.
            for (const char* array : {"mnuCrd", "mnuCrdDD", "cmdCrdButtons", "mnuCli", "mnuCliDD", "cmdCliButtons"})
                setElement(QLatin1String(array), 5, D && J);
            // With the database closed and both rights held, this turns button 11 off, but
            // subSetAccessCards, which does not check the database, later turns it back on under
            // applyAll.
            setElement(QStringLiteral("cmdWksnButtons"), 11, D && C && J);
            setElement(QStringLiteral("cmdWksnButtons"), 12, D && L && J);
            set(QStringLiteral("mnuWksnCrdHistory"), D && J);
            set(QStringLiteral("mnuWksnCrdHistoryDD"), D && J);
        }
        // The reset runs even when the main window is not known.
        if (!J) {
            operatorHooks().initIncome();
            operatorHooks().initSessions(true);
        }
    });
}

void subSetAccessUnblock(const clsUser& user) {
    const bool U = user.AccessUnblock;
    guardRaise(QStringLiteral("modFunctions.subSetAccessUnblockError"), [&] {
        if (mainWindowForGating()) {
            setElement(QStringLiteral("cmdWksnButtons"), 3, U);
            setElement(QStringLiteral("cmdConsoleButtons"), 2, U);
            set(QStringLiteral("mnuWksnUnblock"), U);
            set(QStringLiteral("mnuWksnUnblockDD"), U);
        }
        // The credentials a workstation accepts for a local unblock: the
        // operator's own with the right, else the built-in administrator's.
        const QStringList credentials = U ? QStringList{user.login, user.Passwd}
                                          : QStringList{conConstRecord.genAdminLogon, strAdminPassword};
        // The broadcast also happens without the main window.
        subBroadcastData(protocol::encode(protocol::out::PasswordMangr, credentials));
    });
}

void subSetAccessCards(const clsUser& user) {
    // Unlike subSetAccessJournal, this ignores blnDBOpen.
    gate("subSetAccessCards", [&] { setElement(QStringLiteral("cmdWksnButtons"), 11, user.AccessJournals && user.AccessCards); });
}

void subSetAccessClients(const clsUser& user) {
    gate("subSetAccessClients", [&] { setElement(QStringLiteral("cmdWksnButtons"), 12, user.AccessJournals && user.AccessClients); });
}

void subSetAccessCardCreation(const clsUser& user) {
    gate("subSetAccessCardCreation", [&] {
        // Both the menu entry and the button need the open database as well as the right.
        setElement(QStringLiteral("mnuCrd"), 0, blnDBOpen && user.AccessCardCreation);
        setElement(QStringLiteral("cmdCrdButtons"), 0, blnDBOpen && user.AccessCardCreation);
    });
}

void subSetAccessMassCardCreation(const clsUser& user) {
    gate("subSetAccessMassCardCreation", [&] { setElement(QStringLiteral("mnuCrd"), 10, blnDBOpen && user.AccessMassCardCreation); });
}

void subSetAccessClientCreation(const clsUser& user) {
    gate("subSetAccessClientCreation", [&] {
        setElement(QStringLiteral("mnuCli"), 0, blnDBOpen && user.AccessClientCreation);
        setElement(QStringLiteral("cmdCliButtons"), 0, blnDBOpen && user.AccessClientCreation);
    });
}

}  // namespace modFunctions

namespace gating {
void applyAll(const clsUser& user) {
    using namespace modFunctions;
    // Journal goes first and Cards and Clients go last, so elements 11 and 12 end up as journal
    // and card right, and journal and client right, whatever the database state.
    subSetAccessJournal(user);
    subSetAccessUnblock(user);
    subSetAccessMassCardCreation(user);
    subSetAccessCardCreation(user);
    subSetAccessClientCreation(user);
    subSetAccessCards(user);
    subSetAccessClients(user);
}
}  // namespace gating
