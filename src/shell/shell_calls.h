#pragma once
// Every call the start-up, the shutdown and the main window make into other
// subsystems, in one table. The defaults call the real procedures (or the
// stand-ins of subsystems still to come); tests replace entries to record the
// order of the steps or to inject failures.

#include <QtGlobal>
#include <functional>

class QString;
class QWidget;
class clsUser;
class clsWorkstation;

namespace shell {

struct Calls {
    // Start-up, in the order the start-up makes them.
    std::function<void()> checkRunningServer;
    std::function<void(qint32 version)> initSettings;
    std::function<void()> getConstServ;
    std::function<void()> getSystemSettings;
    std::function<void()> getUserSettings;
    std::function<bool()> initDB;
    std::function<void()> cardsMaintenance;
    std::function<void()> clientsMaintenance;
    std::function<bool()> usersTableEmpty;
    std::function<void()> loadMainWindow;
    std::function<int()> platformId;  // 2: the family of systems the program supports
    std::function<void(qint32 type, const QString& label)> addEvent;
    std::function<void()> initWorkstations;
    std::function<void()> initCards;
    std::function<void()> initClients;
    std::function<void()> initIncome;
    std::function<void()> initServices;
    std::function<void(bool datePickers)> initSessions;
    std::function<void()> initFrmMain;
    std::function<void()> showMainWindow;
    std::function<void(bool pump)> fillCards;
    std::function<void(bool pump)> fillClients;
    std::function<void()> fillServices;
    std::function<void(clsUser& user, bool ask)> userLogoff;
    std::function<void(QWidget* owner)> setupWizard;
    std::function<void(bool enabled)> armListener;

    // Main window.
    std::function<void(QWidget* owner)> showOptions;
    std::function<void(QWidget* owner)> showUserAdmin;
    std::function<void(QWidget* owner)> showPasswdChange;
    std::function<void(QWidget* owner)> showPasswdChangeUser;
    std::function<void(QWidget* owner)> showDBMaintenance;
    std::function<void(QWidget* owner)> quitPassword;
    std::function<int()> pendingCardCount;  // rows of cards_pending

    // Shutdown.
    std::function<void()> finishJournalWork;  // a journal export still being written ends first
    std::function<void()> stopServer;  // listener, discovery, connection test and the link's timers
    std::function<void(clsWorkstation& workstation)> sessionClose;
    std::function<void()> setUserSettings;
    std::function<void()> purgeURLsAtShutdown;
    std::function<void()> dbClose;
    std::function<void()> dbCompact;
    std::function<void()> backupDB;
    std::function<void()> endProcess;
};

Calls& calls();
// Back to the defaults.
void resetCalls();

}  // namespace shell
