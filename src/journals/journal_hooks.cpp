/*
 * Supplies the default journal hooks: a save-file dialog, and a history window that reports closed
 * with no URL. journalHooks hands out one shared set that callers may replace, and
 * resetJournalHooks puts the defaults back.
 */
#include "journals/journal_hooks.h"

#include "core/file_dialogs.h"

#include <QFileDialog>

namespace {
JournalHooks defaults() {
    JournalHooks h;
    h.chooseSaveFile = [](QWidget* parent, const QString& title, const QString& initialPath, const QString& filter) {
        QFileDialog dialog(parent, title, initialPath, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog.setDefaultSuffix(QString());
        // The initial path also preselects its file name.
        dialog.selectFile(initialPath);
        return filedialogs::ask(dialog);
    };
    h.historyWindowOpen = [] { return false; };
    h.historyUrl = [] { return QString(); };
    return h;
}
}  // namespace

JournalHooks& journalHooks() {
    // Built from the defaults on the first call; every later call returns the same object.
    static JournalHooks hooks = defaults();
    return hooks;
}

void resetJournalHooks() { journalHooks() = defaults(); }
