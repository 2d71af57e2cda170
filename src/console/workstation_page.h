#pragma once
// The workstations page of the main window and the workstation menus, as the
// console drives them: typed pointers to every control, by design name. The
// console designs these controls itself (designWorkstationsPage,
// designWorkstationMenus); the main window holds them as its own members
// (it derives from WorkstationPage) and hands the console, at start-up, the
// few controls of other pages it keeps in step (ConsoleHost).

#include "core/control_array.h"

#include <QList>
#include <QMap>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace console {

struct WorkstationPage {
    // The console row.
    QFrame *fraWksnConsole = nullptr, *shpWksnConsoleBackground = nullptr;
    QLabel *imgConsole = nullptr, *lblConsoleName = nullptr, *lblConsoleWksnControl = nullptr;
    // The tile viewport: fraWksnContainer clips, fraWksn moves and holds the tiles.
    QFrame *fraWksnContainer = nullptr, *fraWksn = nullptr;
    QScrollBar* fsbWksn = nullptr;
    // The selected workstation's panel.
    QFrame *fraWksnControls = nullptr, *shpWksnControlsBorder = nullptr, *fraWksnSessionInfo = nullptr,
           *fraWksnCrdInfo = nullptr, *fraWksnCliInfo = nullptr, *fraWksnSelfserveInfo = nullptr,
           *fraWksnSelfservePrepaidInfo = nullptr, *fraWksnChat = nullptr, *fraWksnChatEntry = nullptr,
           *shpWksnChatHist = nullptr, *fraWksnButtons = nullptr;
    ControlArray<QLabel> lblWksnSel;
    ControlArray<QPushButton> cmdWksnButtons;
    QPlainTextEdit* txtWksnChatHist = nullptr;
    QLineEdit* txtWksnChat = nullptr;
    QCheckBox* chkWksnConnect = nullptr;
    // The group console's panel.
    QFrame *fraWksnConsoleControls = nullptr, *shpWksnConsoleControlsBorder = nullptr,
           *fraWksnConsoleWaitList = nullptr, *fraWksnConsoleButtons = nullptr;
    ControlArray<QLabel> lblConsoleSel;
    QRadioButton *optConsoleWorkstationsAll = nullptr, *optConsoleWorkstationsSome = nullptr;
    ControlArray<QPushButton> cmdConsoleButtons;
    // The page's caption labels (the window's lbl array, this page's numbers).
    ControlArray<QLabel> lblWksnCaption;

    // The workstations menu (page 1 of the per-tab menus).
    QAction *mnuWksnShowConsole = nullptr, *mnuWksnShowPrev = nullptr, *mnuWksnShowNext = nullptr,
            *mnuWksnActivate = nullptr, *mnuWksnBloc = nullptr, *mnuWksnPaySession = nullptr,
            *mnuWksnCancelPaySession = nullptr, *mnuWksnUnblock = nullptr, *mnuWksnStartSelfServPrePaid = nullptr,
            *mnuWksnClose = nullptr, *mnuWksnPause = nullptr, *mnuWksnLock = nullptr, *mnuWksnFollow = nullptr,
            *mnuWksnPlay = nullptr, *mnuWksnCrdRecharge = nullptr, *mnuWksnCrdDisable = nullptr,
            *mnuWksnCrdHistory = nullptr, *mnuWksnConnect = nullptr, *mnuWksnActivateConsole = nullptr,
            *mnuWksnShutdown = nullptr, *mnuWksnBoot = nullptr, *mnuWknControlValue = nullptr,
            *mnuWksnUserRelease = nullptr, *mnuWksnKillConnect = nullptr;
    // The café's list (the administrator's) and the unpaid post-paid sessions.
    QAction *mnuWksnMakeCafes = nullptr, *mnuWksnRemoveKnown = nullptr, *mnuWksnUnpaid = nullptr;
    QMenu* mnuWksnSetSize = nullptr;
    ControlArray<QAction> mnuWksnSize;
    // The drop-down of the tiles and the console panel.
    QMenu* mnuWksnDropDown = nullptr;
    QAction *mnuWksnActivateDD = nullptr, *mnuWksnBlocDD = nullptr, *mnuWksnPaySessionDD = nullptr,
            *mnuWksnUnblockDD = nullptr, *mnuWksnStartSelfServPrePaidDD = nullptr, *mnuWksnCloseDD = nullptr,
            *mnuWksnPauseDD = nullptr, *mnuWksnLockDD = nullptr, *mnuWksnFollowDD = nullptr,
            *mnuWksnPlayDD = nullptr, *mnuWksnCrdRechargeDD = nullptr, *mnuWksnCrdDisableDD = nullptr,
            *mnuWksnCrdHistoryDD = nullptr, *mnuWksnBootDD = nullptr, *mnuWksnShutdownDD = nullptr,
            *mnuWksnUserReleaseDD = nullptr, *mnuWksnKillConnectDD = nullptr, *mnuWksnMakeCafesDD = nullptr,
            *mnuWksnRemoveKnownDD = nullptr, *mnuWksnUnpaidDD = nullptr;
    QAction *mnu9 = nullptr, *mnu10 = nullptr;  // its separators
    // The pause choices under tool button 6.
    QMenu* mnuWksnPauseDropDown = nullptr;
    QAction *mnuWksnPauseOne = nullptr, *mnuWksnLockOne = nullptr, *mnuWksnFollowOne = nullptr;
};

// What the console keeps in step on other parts of the main window, and what
// it needs of the window itself.
struct ConsoleHost {
    QMainWindow* window = nullptr;        // owner of the console's dialogs
    QFrame* fraFunctions1 = nullptr;      // the workstations page
    QAction* mnuFunctions1 = nullptr;     // checked while the workstations page is shown
    // The start-session pop-up of the card and member lists.
    QAction* mnuCrdStartSessionFirstCilent = nullptr;
    QMap<int, QAction*> mnuCrdStartSessionWorkstation;  // 1 to 20
    // Enabled exactly while an available workstation exists: mnuCrd(6),
    // mnuCli(6), cmdCrdButtons(6) and (7), cmdCliButtons(6) and (7).
    QList<QObject*> startSessionCommands;
    // Shown under the same condition: mnuCrdDD(6), mnuCliDD(6).
    QList<QAction*> startSessionTwins;
    // Makes the button the one Enter presses.
    std::function<void(QPushButton*)> setDefaultButton;
};

// Creates the page's controls in their design places (twips) inside `page`;
// its caption labels also go into `lbl`, the window's label array.
void designWorkstationsPage(WorkstationPage& p, QFrame* page, ControlArray<QLabel>& lbl);
// Fills the workstations menu and creates the two pop-ups, owned by `owner`.
void designWorkstationMenus(WorkstationPage& p, QMenu* menu, QWidget* owner);

}  // namespace console
