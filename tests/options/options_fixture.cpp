/*
 * Prepares each options test from a fresh state. It resets the constant record, reloads the
 * settings, clears the administrator password and the pending drive mask, opens the test database
 * and empties the workstation list. Each options hook is replaced by a recorder that appends its
 * name to calls, so a test can check which updates ran and in what order. TearDown resets the
 * hooks and the platform readers.
 */
#include "options_fixture.h"

#include "core/constants.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "options/options_hooks.h"
#include "platform/text_editor.h"
#include "platform/wallpaper.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>

void OptionsTest::reloadSettings() { modFunctions::subGetSystemSettings(); }

void OptionsTest::SetUp() {
    conConstRecord = clsConstRecord{};
    reloadSettings();
    strAdminPassword.clear();
    lngLockedDrivesPending = 0;
    db = std::make_unique<TestDatabase>(env);
    ASSERT_TRUE(db->open());
    colWorkstations.clear();
    resetOptionsHooks();
    OptionsHooks& h = optionsHooks();
    // record turns a hook name into a lambda that appends that name to calls.
    const auto record = [this](const char* name) { return [this, name] { calls << QLatin1String(name); }; };
    h.initCards = record("initCards");
    h.initClients = record("initClients");
    h.initWorkstations = record("initWorkstations");
    h.initSessions = [this](bool dates) { calls << (dates ? QStringLiteral("initSessions(true)") : QStringLiteral("initSessions(false)")); };
    h.initFrmMain = record("initFrmMain");
    h.showSingleWorkstationView = record("showSingleWorkstationView");
    h.closeMainWindow = record("closeMainWindow");
    h.localizeAllWindows = record("localizeAllWindows");
    h.showWksnShutdownAllRestart = [this](QWidget*) { calls << QStringLiteral("showWksnShutdownAllRestart"); };
    // Besides recording, this still writes the settings, so a test can read the saved values after
    // clicking Save.
    h.setSystemSettings = [this] {
        calls << QStringLiteral("setSystemSettings");
        modFunctions::subSetSystemSettings();
    };
}

void OptionsTest::TearDown() {
    resetOptionsHooks();
    platform::setProgramStarter(nullptr);
    platform::setWallpaperReader(nullptr);
    colWorkstations.clear();
    db.reset();
}

std::unique_ptr<frmOptions> OptionsTest::openDialog() {
    auto dialog = std::make_unique<frmOptions>();
    dialog->show();
    // Lets the show events run before the test inspects the dialog.
    QApplication::processEvents();
    return dialog;
}

// WA_ForceDisabled is set only when the control itself was disabled, so a control whose parent is
// disabled still counts as enabled.
bool OptionsTest::enabled(const QWidget* control) { return !control->testAttribute(Qt::WA_ForceDisabled); }

// Focusing the box and then the tab strip gives the box a focus-out, which runs its leaving
// checks. The window is made active first so that the focus changes take effect.
void OptionsTest::leave(frmOptions& dialog, QLineEdit* box) {
    QApplication::setActiveWindow(&dialog);
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    dialog.tbsTabs->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}
