#include "core/file_dialogs.h"

#include "core/reader_names.h"

#include <QFileDialog>

namespace filedialogs {

QString ask(QFileDialog& dialog) {
    // Named once the dialog is set up: its labels say what it asks for.
    modGlobalFunctions::subNameControls(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace filedialogs
