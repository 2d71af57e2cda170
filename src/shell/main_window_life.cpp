// The main window's life: loading (hook, texts, placement, tray record),
// resizing (minimum size, pages and their layouts), the refused close, the
// set-up from the settings and the cards and members views.
#include "console/console.h"
#include "core/app_error.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/program_switches.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/journal.h"
#include "server/workstation_server.h"
#include "core/design.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"
#include "resources/pictures.h"
#include "shell/shell.h"
#include "shell/shell_calls.h"
#include "shell/status_bar.h"
#include "shell/tray_icon.h"
#include "core/twips.h"

#include <QAction>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>

namespace {
// Returns the primary screen's size in twips with its origin at zero. Without a primary screen it
// falls back to 1024 by 768 pixels, so Form_Load can still clamp the saved position.
QRect screenTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect px = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    return {0, 0, twips::fromPixelsX(px.width()), twips::fromPixelsY(px.height())};
}

// The window's outer extent in twips (frame included once the desktop has
// given it one).
int outerWidth(const QWidget* w) { return twips::fromPixelsX(w->frameGeometry().width()); }
int outerHeight(const QWidget* w) { return twips::fromPixelsY(w->frameGeometry().height()); }
}  // namespace

// Loads in a fixed order: measure the designed size, install the hook, reset fonts, localise,
// place the window, set the tray record, then lay out. Form_Resize does nothing until loaded_ is
// set, so the layout runs once here, at the end. The tray update timer is started outside the
// guard, so it runs even if a loading step fails.
void frmMain::Form_Load() {
    guardShow(QStringLiteral("frmMain.Form_LoadError"), [&] {
        // The designed size, as the window has it before the hook's minimum
        // takes effect at the next sizing.
        const qint32 heightNow = outerHeight(this), widthNow = outerWidth(this);
        // In debug mode the hook is not installed, and Form_Resize keeps the minimum size itself.
        if (!blnDebugMode) subHook();
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();

        // The saved position is kept on the screen with the designed size,
        // before the saved size is applied.
        // (Summed in 64 bits: a stored value may be as large as 32 bits hold.)
        const QRect screen = screenTwips();
        // Only the bottom and right edges are clamped. With a screen 11520 twips high, a window
        // 6000 high and a saved top of 8000, the sum 14000 exceeds 11520, so the top becomes 5520.
        // A window taller than the screen gets a negative top.
        if (qint64(intMainWinTop) + heightNow > screen.height()) intMainWinTop = screen.height() - heightNow;
        if (qint64(intMainWinLeft) + widthNow > screen.width()) intMainWinLeft = screen.width() - widthNow;

        move(twips::toPixelsX(intMainWinLeft), twips::toPixelsY(intMainWinTop));
        // A stored size of zero or less still gives the window at least one pixel each way.
        resize(std::max(1, twips::toPixelsX(intMainWinWidth)), std::max(1, twips::toPixelsY(intMainWinHeight)));
        // 2 maximises and 1 minimises. Any other stored state leaves the window as it is.
        if (intMainWinState == 2) setWindowState(Qt::WindowMaximized);
        else if (intMainWinState == 1) setWindowState(Qt::WindowMinimized);

        // Icon 1 is the resting icon that tmrSystTrayUpdate also shows between blinks.
        nidSystTray->iconIndex = 1;
        nidSystTray->tip = modFunctions::funLoadResString(10000);
        loaded_ = true;
        Form_Resize();
    });
    // The tray update runs from the window's load to the end of the process.
    tmrSystTrayUpdate.start();
}

// Lays the status bar along the bottom of the client area at its full width, with the spacer
// directly above it. The tab strip is pinned at 120 twips from the left and 60 from the top.
void frmMain::placeFrame() {
    const int scaleWidth = twips::fromPixelsX(client->width());
    const int scaleHeight = twips::fromPixelsY(client->height());
    twips::place(stbStatus, 0, scaleHeight - twips::height(stbStatus), scaleWidth, twips::height(stbStatus));
    twips::place(stbSpacer, 0, twips::top(stbStatus) - twips::height(stbSpacer), scaleWidth, twips::height(stbSpacer));
    twips::setTop(tbsFunctions, 60);
    twips::setLeft(tbsFunctions, 120);
}

// Returns at once until Form_Load has run. Otherwise it lays out the frame, then the pages, then
// each page's own controls.
void frmMain::Form_Resize() {
    if (!loaded_) return;
    guardShow(QStringLiteral("frmMain.Form_ResizeError"), [&] {
        // Activates the layout first so that client has its current size before it is measured.
        if (layout()) layout()->activate();
        const bool minimised = windowState() & Qt::WindowMinimized;
        const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        // The minimum size is enforced only in the normal state, as a maximised or full-screen
        // window is sized by the desktop.
        if (normal && blnDebugMode) {
            // Without the hook the minimum tracking size is kept here.
            if (height() < kMinTrackHeight) resize(width(), kMinTrackHeight);
            if (width() < kMinTrackWidth) resize(kMinTrackWidth, height());
        }
        // A minimised window is not laid out, since its client size is of no use for the pages.
        if (minimised) return;

        placeFrame();
        // Leaves a 120-twip margin on each side. Example: an outer width of 12000 gives pages
        // 11760 wide. With a client 8000 high, tabs 400, status bar 300 and spacer 60, the height
        // is 8000 - 400 - 300 - 60 - 120 = 7120.
        const int pageWidth = outerWidth(this) - 240;
        const int pageHeight = twips::fromPixelsY(client->height()) - twips::height(tbsFunctions) - twips::height(stbStatus) -
                               twips::height(stbSpacer) - 120;
        // Every page gets the same rectangle, directly below the tab strip.
        for (QFrame* page : fraFunctions) {
            twips::place(page, 120, twips::top(tbsFunctions) + twips::height(tbsFunctions), pageWidth, pageHeight);
        }
        twips::setWidth(tbsFunctions, outerWidth(this) - 240);
        // The page layouts run after the pages have been sized, so each one works from its page's
        // new extent.
        modFunctions::subResizeWorkstations();
        modFunctions::subResizeCards();
        modFunctions::subResizeClients();
        modFunctions::subResizeIncome();
        modFunctions::subResizeServices();
        modFunctions::subResizeSession();
    });
}

// The close is always cancelled. The program ends only through funShutdownApplication. With no
// workstations it shuts down without asking. Otherwise message 37, given the workstation count,
// must be answered yes. An operator without a password then quits directly, and one with a
// password is asked for it.
void frmMain::Form_Unload(bool& cancel) {
    guardShow(QStringLiteral("frmMain.Form_UnloadError"), [&] {
        cancel = true;
        if (colWorkstations.isEmpty()) {
            modFunctions::funShutdownApplication();
            return;
        }
        if (modMessageManager::funMsg(37, colWorkstations.count()) != modMessageManager::kYes) return;
        if (objCurrentUser.Passwd.isEmpty())
            modFunctions::funShutdownApplication();
        else
            shell::calls().quitPassword(this);
    });
}

namespace modFunctions {

// Does nothing when there is no main window. The views are rebuilt first; then the console or
// workstation controls, the timers, the menus and the tray icon are set from the settings.
void subInitFrmMain() {
    guardLog(QStringLiteral("modFunctions.subInitFrmMainError"), [] {
        frmMain* w = frmMain::instance();
        if (!w) return;
        subInitViews();

        w->mnuWksnActivateConsole->setChecked(blnConsoleActive);
        w->mnuWksnShowConsole->setVisible(blnConsoleActive);
        w->fraWksnConsole->setVisible(blnConsoleActive);
        // With the console on, the workstation controls and the release and kill-connection
        // entries are hidden, and the console frame is selected. Otherwise workstation 1 is
        // selected.
        if (blnConsoleActive) {
            w->shpWksnConsoleBackground->setBackgroundRole(QPalette::Light);
            w->fraWksnControls->setVisible(false);
            w->fraWksnConsoleControls->setVisible(true);
            w->fraWksnConsole_Click();
            w->mnuWksnUserRelease->setVisible(false);
            w->mnuWksnKillConnect->setVisible(false);
        } else {
            w->ucWorkstations_Select(1);
            w->shpWksnConsoleBackground->setBackgroundRole(QPalette::Button);
            w->fraWksnControls->setVisible(true);
            w->fraWksnConsoleControls->setVisible(false);
        }

        // The server's timers are touched only when a server exists. The status bar timer starts
        // in either case.
        WorkstationServer* server = WorkstationServer::instance();
        if (server) server->tmrStateUpdade.start();
        w->tmrStatusBarUpdate.start();
        if (server) {
            // Seconds to milliseconds in 32 bits. An interval of 0 takes no
            // pictures at all, as a timer with no interval never fires.
            if (intFollowInterval > 0) {
                // Example: an interval of 30 seconds gives 30000 milliseconds.
                server->tmrScreenCapture.setInterval(qint32(intFollowInterval) * 1000);
                server->tmrScreenCapture.start();
            } else {
                server->tmrScreenCapture.stop();
            }
        }
        w->mnuUserAdmin->setEnabled(blnDBOpen);
        // Exactly the entry whose key equals lngWorkstationSize is checked. If no key matches,
        // none is.
        for (auto it = w->mnuWksnSize.begin(); it != w->mnuWksnSize.end(); ++it)
            it.value()->setChecked(it.key() == lngWorkstationSize);
        if (server) {
            // The backup timer is stopped when the setting is not 1 or the database is closed, so
            // running this again after a settings change switches it off.
            if (intDBBackupToWksn == 1 && blnDBOpen) server->tmrBackupDBToWorkstation.start();
            else server->tmrBackupDBToWorkstation.stop();
        }

        // The message is logged only while the icon has not yet been added.
        if (!shell::trayAvailable() && !w->nidSystTray->isAdded())
            modGlobalFunctions::subWriteLog(QStringLiteral(
                "modFunctions.subInitFrmMain: the desktop has no notification area; hiding the window minimises it to the task bar"));
        w->nidSystTray->add();
    });
}

// Removes the cards (k2) and members (k3) tabs and adds each back only when both the operator's
// right and the matching switch allow it.
void subInitViews() {
    guardLog(QStringLiteral("modFunctions.subInitViewsError"), [] {
        frmMain* w = frmMain::instance();
        if (!w) return;
        KeyedTabStrip* tabs = w->tbsFunctions;
        const bool cards = objCurrentUser.AccessCards && intActivateCards == 1;
        const bool members = objCurrentUser.AccessClients && intActivateClients == 1;
        {
            // The page switch runs once, when tab 1 is selected below.
            const QSignalBlocker quiet(tabs);
            tabs->removeKey(QStringLiteral("k2"));
            tabs->removeKey(QStringLiteral("k3"));
            if (cards) {
                tabs->addKeyedTab(2, QStringLiteral("k2"), design::shown(funLoadResString(10150)), pictures::tab(2));
                tabs->setTabToolTip(tabs->indexOfKey(QStringLiteral("k2")), funLoadResString(10445));
            }
            if (members) {
                // The members tab takes position 3 when the cards switch is on, and 2 otherwise.
                tabs->addKeyedTab(intActivateCards == 1 ? 3 : 2, QStringLiteral("k3"),
                                  design::shown(funLoadResString(10796)), pictures::tab(3));
                tabs->setTabToolTip(tabs->indexOfKey(QStringLiteral("k3")), funLoadResString(10797));
            }
            tabs->setCurrentIndex(0);
        }
        // The click handler is called directly because the tab strip's signals were blocked while
        // it was rebuilt.
        w->tbsFunctions_Click();
        // The function menu entries follow the same conditions as the tabs.
        w->mnuFunctions[2]->setVisible(cards);
        w->mnuFunctions[3]->setVisible(members);
    });
}

}  // namespace modFunctions
