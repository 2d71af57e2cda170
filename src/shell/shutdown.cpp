// The orderly shutdown: the only way the program ends in order.
//
// The listener and every timer stop first, so that no workstation connects,
// no session is written back and no notice rotates while the program ends.
// Then every step runs even when an earlier one failed: each failure is
// logged under the shutdown's name and the step after it runs, so that one
// failing session close does not leave the settings unsaved or the database
// uncompacted.
#include "core/app_error.h"
#include "core/log_writer.h"
#include "core/logger.h"
#include "core/program_switches.h"
#include "core/registry_settings.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/journal.h"
#include "server/traffic_boxes.h"
#include "shell/frm_main.h"
#include "shell/shell.h"
#include "shell/shell_calls.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "shell/tray_icon.h"
#include "core/twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTcpSocket>
#include <vector>

namespace {
bool shuttingDown = false;

template <class F>
void shutdownStep(const char* name, F&& body) {
    guardLog(QStringLiteral("modFunctions.funShutdownApplicationError (%1)").arg(QLatin1String(name)), [&] { body(); });
}

void processEventsOnce() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The placement in memory: the state always, the rectangle only from a
// window in the normal state (a maximised or minimised window keeps the
// values loaded at start-up). 32-bit twips: a wide second screen fits.
void keepPlacement(frmMain* w) {
    const Qt::WindowStates state = w->windowState();
    if (state & Qt::WindowMinimized) intMainWinState = 0;
    else if (state & Qt::WindowMaximized) intMainWinState = 2;
    else intMainWinState = 0;
    if (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    intMainWinTop = twips::fromPixelsY(w->y());
    intMainWinLeft = twips::fromPixelsX(w->x());
    intMainWinHeight = twips::fromPixelsY(w->height());
    intMainWinWidth = twips::fromPixelsX(w->width());
}
}  // namespace

namespace modFunctions {

void funShutdownApplication() {
    // A second request (the system's, or a click while events run below)
    // joins the shutdown under way.
    if (shuttingDown) return;
    shuttingDown = true;
    // The shutdown's lines are the program's own, whatever handler it was
    // reached from: no workstation's log budget holds them back.
    const logbudget::Own ownLines;
    // From here on nobody may be waited for: the events pumped below would
    // open boxes that traffic queued, and a box waits for a click.
    modMessageManager::setBoxesLogged(true);
    // Boxes that workstation traffic raised, the one open now included (a
    // SIGTERM runs the shutdown inside its event loop, and the program ends
    // there): logged, and followed up while the database is open.
    trafficboxes::settleAtShutdown();
    shell::Calls& c = shell::calls();
    frmMain* w = frmMain::instance();
    const bool pointer = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;

    shutdownStep("Pointer", [&] {
        if (pointer) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    });
    // The process ends below without returning to an export under way: its
    // file is written whole before anything else.
    shutdownStep("JournalExport", [&] {
        if (c.finishJournalWork) c.finishJournalWork();
    });
    shutdownStep("StopServer", [&] { c.stopServer(); });
    shutdownStep("StopTimers", [&] {
        if (w)
            for (QTimer* timer : {&w->tmrStatusBarUpdate, &w->tmrSystTrayUpdate, &w->tmrSystTrayLogoff}) timer->stop();
    });
    shutdownStep("Notice", [&] {
        if (!w) return;
        StatusPanel* panel = w->stbStatus->panel(1);
        panel->setPicture(2);
        panel->setText(funLoadResString(10729));
    });
    processEventsOnce();

    std::vector<std::shared_ptr<clsWorkstation>> workstations;
    for (const auto& e : colWorkstations) workstations.push_back(e.item);
    for (const auto& workstation : workstations) {
        if (blnDBOpen) shutdownStep("SessionClose", [&] { c.sessionClose(*workstation); });
        // Nothing is sent: the workstation program only sees its connection close.
        shutdownStep("CloseConnection", [&] {
            if (QTcpSocket* socket = workstation->Cnx.data()) {
                const QSignalBlocker quiet(socket);
                socket->abort();
            }
        });
        processEventsOnce();
    }

    shutdownStep("Placement", [&] {
        if (w) keepPlacement(w);
    });
    shutdownStep("UserSettings", [&] { c.setUserSettings(); });
    if (blnDBOpen) {
        if (intLogURLs == 1 && intLoggedURLTimeSpan != 0) shutdownStep("PurgeURLs", [&] { c.purgeURLsAtShutdown(); });
        shutdownStep("ShutdownEvent", [&] {
            c.addEvent(EventTypeCode::ServerShutDown, startup::applicationTitle() + u' ' + appinfo::programVersion() +
                                                          QStringLiteral(" - ") + funLoadResString(10008));
        });
        shutdownStep("DBClose", [&] { c.dbClose(); });
        // The compaction comes first, so the newest backup is the compacted
        // file. It works on the closed file and only while the database
        // counts as open, so the flag falls after it.
        if (intDBCompact == 1) shutdownStep("DBCompact", [&] { c.dbCompact(); });
        if (intDBBackup == 1) shutdownStep("BackupDB", [&] { c.backupDB(); });
        blnDBOpen = false;
    }
    // Every registry write is atomic on disk; what was held back to be
    // written with others (the known-workstation list) is written now.
    shutdownStep("Registry", [&] { regsettings::flush(); });
    shutdownStep("Pointer", [&] {
        if (pointer) QGuiApplication::restoreOverrideCursor();
    });
    shutdownStep("TrayIcon", [&] {
        if (w) w->nidSystTray->remove();
    });
    shutdownStep("Unhook", [&] {
        if (w && !blnDebugMode) w->subUnhook();
    });
    // What the workstations' log budgets left out meanwhile is counted in
    // the log before the end, and the lines that waited for a descriptor the
    // connections held are written now that they have closed.
    logbudget::flush();
    logwriter::flush();
    c.endProcess();
    // Reached only where the process end is replaced (tests).
    modMessageManager::setBoxesLogged(false);
    shuttingDown = false;
}

}  // namespace modFunctions
