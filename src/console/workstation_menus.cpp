// The workstation menus: the items that run a tool-button command while a
// tile is selected and a console command while the console is, and the
// items with commands of their own (previous and next tile, the console
// panel, the tile size, boot and shutdown, waking one workstation, forced
// connection, releasing user rights, dropping a connection, the companion
// program).
#include "console/console.h"

#include "console/console_support.h"
#include "console/frm_wksn_boot.h"
#include "console/frm_wksn_shutdown.h"
#include "console/uc_workstation.h"
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "server/carried_commands.h"
#include "server/commands.h"
#include "server/lockdown.h"
#include "server/magic_packet.h"
#include "server/protocol.h"
#include "server/workstation_server.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QMainWindow>
#include <QProcess>

namespace console {

namespace {
QString procedure(const char* handler) {
    return QStringLiteral("frmMain.") + QLatin1String(handler) + QStringLiteral("Error");
}
}  // namespace

// Items that run a button's command: the tool button while a tile is
// selected, the console button while the console is.
#define CONSOLE_OR_TOOL(handler, tool, group)                                   \
    void WorkstationConsole::handler() {                                        \
        guardShow(procedure(#handler), [&] {                                    \
            if (anyActiveTile()) cmdWksnButtons_Click(tool);                    \
            else cmdConsoleButtons_Click(group);                                \
        });                                                                     \
    }
CONSOLE_OR_TOOL(mnuWksnActivate_Click, 0, 0)
CONSOLE_OR_TOOL(mnuWksnBloc_Click, 2, 1)
CONSOLE_OR_TOOL(mnuWksnClose_Click, 4, 3)
CONSOLE_OR_TOOL(mnuWksnPlay_Click, 8, 4)
CONSOLE_OR_TOOL(mnuWksnPause_Click, 5, 5)
#undef CONSOLE_OR_TOOL

// Items of a tool button whatever is selected (the console hides them).
#define TOOL(handler, tool) \
    void WorkstationConsole::handler() { guardShow(procedure(#handler), [&] { cmdWksnButtons_Click(tool); }); }
TOOL(mnuWksnPaySession_Click, 1)
TOOL(mnuWksnCancelPaySession_Click, 15)
TOOL(mnuWksnCrdRecharge_Click, 9)
TOOL(mnuWksnCrdDisable_Click, 10)
TOOL(mnuWksnPauseOne_Click, 5)
#undef TOOL

void WorkstationConsole::mnuWksnUnblock_Click() {
    guardShow(procedure("mnuWksnUnblock_Click"), [&] {
        if (!objCurrentUser.AccessUnblock) return;
        if (anyActiveTile()) cmdWksnButtons_Click(3);
        else cmdConsoleButtons_Click(2);
    });
}

void WorkstationConsole::mnuWksnLock_Click() {
    guardShow(procedure("mnuWksnLock_Click"), [&] {
        if (anyActiveTile()) mnuWksnLockOne_Click();
        else cmdConsoleButtons_Click(6);
    });
}

void WorkstationConsole::mnuWksnFollow_Click() {
    guardShow(procedure("mnuWksnFollow_Click"), [&] {
        if (anyActiveTile()) mnuWksnFollowOne_Click();
        else cmdConsoleButtons_Click(7);
    });
}

void WorkstationConsole::mnuWksnStartSelfServPrePaid_Click() {
    guardShow(procedure("mnuWksnStartSelfServPrePaid_Click"), [&] {
        if (anyActiveTile()) cmdWksnButtons_Click(14);
    });
}

void WorkstationConsole::mnuWksnCrdHistory_Click() {
    guardShow(procedure("mnuWksnCrdHistory_Click"), [&] {
        const qint16 type = objSelectedWorkstation->SessionType;
        if (type == 2) cmdWksnButtons_Click(11);
        else if (type == 4) cmdWksnButtons_Click(12);
    });
}

void WorkstationConsole::mnuWksnLockOne_Click() {
    guardShow(procedure("mnuWksnLockOne_Click"), [&] {
        const auto r = objSelectedWorkstation;
        if (!r->Cnx) throw AppError(91, QStringLiteral("The workstation has no connection"));
        carriedcommands::give(*r, protocol::out::PauseLocKWksn);
        focusChosenTile();
    });
}

void WorkstationConsole::mnuWksnFollowOne_Click() {
    guardShow(procedure("mnuWksnFollowOne_Click"), [&] {
        const auto r = objSelectedWorkstation;
        if (!r->Cnx) throw AppError(91, QStringLiteral("The workstation has no connection"));
        carriedcommands::give(*r, protocol::out::PauseFollowWksn);
        focusChosenTile();
    });
}

void WorkstationConsole::mnuWksnConnect_Click() {
    guardShow(procedure("mnuWksnConnect_Click"), [&] { modFunctions::subToggleForceConnected(); });
}

void WorkstationConsole::mnuWksnUserRelease_Click() {
    guardShow(procedure("mnuWksnUserRelease_Click"), [&] {
        const auto r = objSelectedWorkstation;
        modFunctions::subWorkstationRelease(*r);
        focusChosenTile();  // it stayed on the tile, scrolled out of view
    });
}

void WorkstationConsole::mnuWksnKillConnect_Click() {
    guardShow(procedure("mnuWksnKillConnect_Click"), [&] {
        const auto r = objSelectedWorkstation;
        const int index = WorkstationServer::indexOf(*r);
        WorkstationServer* server = WorkstationServer::instance();
        if (index < 1 || !server) throw AppError(91, QStringLiteral("The workstation has no connection"));
        // As if the workstation had closed the connection.
        server->wskServ_Close(index);
        focusChosenTile();
    });
}

void WorkstationConsole::mnuWksnShutdown_Click() {
    guardShow(procedure("mnuWksnShutdown_Click"), [&] { frmWksnShutdown::showOver(host.window); });
}

void WorkstationConsole::mnuWksnBoot_Click() {
    guardShow(procedure("mnuWksnBoot_Click"), [&] { frmWksnBoot::showOver(host.window); });
}

void WorkstationConsole::mnuWksnBootDD_Click() {
    guardShow(procedure("mnuWksnBootDD_Click"), [&] {
        if (!anyActiveTile()) {
            frmWksnBoot::showOver(host.window);
            return;
        }
        // Wakes the selected place's computer at once.
        WorkstationServer* server = WorkstationServer::instance();
        clsMagicPacket sender;
        sender.WinsockControl(server ? &server->wskWakeOnLan : nullptr);
        sender.NICAddress(objSelectedWorkstation->ComputerMacAddress);
        sender.WakeUp();
    });
}

void WorkstationConsole::mnuWksnShowConsole_Click() {
    guardShow(procedure("mnuWksnShowConsole_Click"), [&] { fraWksnConsole_Click(); });
}

int WorkstationConsole::tileAfter(int from) const { return from == ucWorkstations.upperBound() || from == 0 ? 1 : from + 1; }

int WorkstationConsole::tileBefore(int from) const { return from == 1 ? ucWorkstations.upperBound() : from == 0 ? 1 : from - 1; }

void WorkstationConsole::mnuWksnShowNext_Click() {
    guardShow(procedure("mnuWksnShowNext_Click"), [&] { showTile(tileAfter(selectedTile())); });
}

void WorkstationConsole::mnuWksnShowPrev_Click() {
    guardShow(procedure("mnuWksnShowPrev_Click"), [&] { showTile(tileBefore(selectedTile())); });
}

void WorkstationConsole::focusTile(int index) {
    // The selection moved by the keyboard takes the focus along, so that a
    // screen reader says the tile now selected; the focus left on a button
    // or on the tile selected before, it said nothing or the wrong tile.
    if (ucWorkstations.contains(index)) ucWorkstations[index]->setFocus(Qt::OtherFocusReason);
}

void WorkstationConsole::mnuWksnActivateConsole_Click() {
    guardShow(procedure("mnuWksnActivateConsole_Click"), [&] {
        blnConsoleActive = !blnConsoleActive;
        p.mnuWksnActivateConsole->setChecked(blnConsoleActive);
        p.mnuWksnShowConsole->setVisible(blnConsoleActive);
        p.fraWksnConsole->setVisible(blnConsoleActive);
        if (anyActiveTile() && blnConsoleActive) fraWksnConsole_Click();
        else ucWorkstations_Click(1);
        modFunctions::subResizeWorkstations();
    });
}

void WorkstationConsole::mnuWksnSize_Click(int index) {
    guardShow(procedure("mnuWksnSize_Click"), [&] {
        lngWorkstationSize = index;
        for (int i : p.mnuWksnSize.indexes()) p.mnuWksnSize[i]->setChecked(i == index);
        modFunctions::subInitWorkstations();
    });
}

void WorkstationConsole::mnuWknControlValue_Click() {
    guardShow(procedure("mnuWknControlValue_Click"), [&] {
        // A companion program of the café's choice; nothing happens without one.
        const QString path = companionProgramPath();
        if (QFileInfo(path).isExecutable()) QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
    });
}

}  // namespace console
