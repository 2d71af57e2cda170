/*
 * Holds the single, process-wide set of options-dialog hooks. The set is built from `defaults()`
 * on first use. Callers overwrite members through the returned reference, and
 * `resetOptionsHooks()` rebuilds every member from the same defaults.
 */
#include "options/options_hooks.h"

#include "core/file_dialogs.h"
#include "core/settings.h"

#include <QFileDialog>

namespace {
OptionsHooks defaults() {
    OptionsHooks h;
    h.initCards = [] {};
    h.initClients = [] {};
    h.initWorkstations = [] {};
    h.initSessions = [](bool) {};
    h.initFrmMain = [] {};
    h.showSingleWorkstationView = [] {};
    h.closeMainWindow = [] {};
    h.localizeAllWindows = [] {};
    h.showWksnShutdownAllRestart = [](QWidget*) {};
    h.setSystemSettings = &modFunctions::subSetSystemSettings;
    // The default browser shows a directories-only dialog, with the prompt as its look-in label.
    // What comes back on cancel is whatever `filedialogs::ask` returns.
    h.browseFolder = [](QWidget* owner, const QString& title, const QString& prompt, const QString& start) {
        QFileDialog dialog(owner, title, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::LookIn, prompt);
        return filedialogs::ask(dialog);
    };
    h.connectEditors = [](frmOptions&) {};
    h.disconnectEditors = [](frmOptions&) {};
    h.fillRecharges = [](frmOptions&) {};
    h.fillLocalServices = [](frmOptions&) {};
    h.initPostpaidSs = [](frmOptions&) {};
    return h;
}
}  // namespace

OptionsHooks& optionsHooks() {
    // A function-local static: it is built on the first call and shared by every later one.
    static OptionsHooks hooks = defaults();
    return hooks;
}

void resetOptionsHooks() { optionsHooks() = defaults(); }
