// The helpers that work on controls: filtering a text box, focus, a name for a
// screen reader, grid export, the file chooser and the picture loader.
#include "core/app_error.h"
#include "core/file_dialogs.h"
#include "core/helpers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>

namespace {
// A function-local static, empty until setFileChooser fills it; while it is empty subBrowseFile
// shows the real dialog.
apphooks::FileChooser& fileChooser() {
    static apphooks::FileChooser chooser;
    return chooser;
}

// Filters come as description|pattern pairs ("Pictures (*.png)|*.png;*.jpg");
// Qt wants "Pictures (*.png *.jpg);;...".
QString toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts are taken two at a time; an odd last part is handled after the loop. Example:
    // "Pictures (*.png;*.jpg)|*.png;*.jpg" becomes "Pictures (*.png *.jpg)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // simplified collapses the doubled spaces the replacement leaves: "*.png; *.jpg" becomes
        // "*.png *.jpg".
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ').simplified();
        // A description that already shows its patterns (either way they are
        // written) shows them once, in the form the chooser reads.
        QString description = parts[i];
        description.replace(u'(' + parts[i + 1] + u')', u'(' + patterns + u')');
        out << (description.contains(u'(' + patterns + u')') ? description : description + QStringLiteral(" (") + patterns + u')');
    }
    // An odd part with no partner passes through as its own filter, unless it is empty, so a
    // filter ending in a bar adds nothing.
    if (parts.size() % 2 == 1 && !parts.last().isEmpty()) out << parts.last();
    return out.join(QStringLiteral(";;"));
}
}  // namespace

namespace apphooks {
// Setting an empty chooser brings the real dialog back.
void setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }
}  // namespace apphooks

namespace modGlobalFunctions {

// Returns true only when nothing forbidden was found; false also for a null box or an empty list.
bool funFilterChars(QLineEdit* box, const QStringList& forbidden, const QString& replacement) {
    if (!box || forbidden.isEmpty()) return false;
    bool untouched = true;
    for (const QString& c : forbidden) {
        if (c.isEmpty()) continue;
        // The caret is read before each replacement because setText moves it to the end of the
        // text.
        const int caret = box->cursorPosition();
        if (!box->text().contains(c)) continue;
        box->setText(QString(box->text()).replace(c, replacement));
        untouched = false;
        // A caret that would go below the start ends the filtering: the rest
        // of the list is not looked at.
        if (caret < 1) {
            box->setCursorPosition(0);
            return false;
        }
        // The caret goes one place left of where it stood, whatever the lengths of the text and of
        // its replacement.
        box->setCursorPosition(caret - 1);
    }
    return untouched;
}

bool funSetFocus(QWidget* control) {
    // For a null, disabled, hidden or non-focusable control, it returns false without moving the
    // focus.
    if (!control || !control->isEnabled() || !control->isVisible() || control->focusPolicy() == Qt::NoFocus)
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

void subNameAfter(QWidget* control, const QString& caption) {
    QString name = caption.trimmed();
    while (name.endsWith(u':')) name = name.chopped(1).trimmed();
    control->setAccessibleName(name);
}

void subBrowseFile(QLineEdit* box, const QString& currentPath, const QString& defaultFolder, const QString& filter,
                   const QString& title, bool fullPath) {
    if (!box) return;
    // The chooser opens on the current file only if it exists as a file; otherwise, a folder path
    // included, it starts in the default folder.
    const QString start = !currentPath.isEmpty() && QFileInfo(currentPath).isFile() ? currentPath : defaultFolder;
    const QString qtFilter = toQtFilter(filter);
    QWidget* parent = box->window();
    QString chosen;
    // A chooser set through the hook replaces the dialog and gets the same parent, title, start
    // and converted filter.
    if (fileChooser()) {
        chosen = fileChooser()(parent, title, start, qtFilter);
    } else {
        QFileDialog dialog(parent, title, start, qtFilter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        chosen = filedialogs::ask(dialog);
    }
    if (chosen.isEmpty()) return;  // cancelled: the box keeps its text
    if (fullPath) {
        box->setText(chosen);
        box->setToolTip(chosen);
    } else {
        // Only the file name is written; the tooltip keeps whatever it held.
        box->setText(QFileInfo(chosen).fileName());
    }
    box->setCursorPosition(static_cast<int>(box->text().size()));
}

bool funLoadImg(const QString& path, QLabel* pictureBox) {
    return guardRaise(QStringLiteral("modGlobalFunctions.funLoadImgError"), [&] {
        if (!pictureBox) throw AppError(91, QStringLiteral("Object variable not set"));
        QPalette palette = pictureBox->palette();
        // The background takes the button colour even for an empty path, so a cleared box is
        // painted alike.
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        pictureBox->setPalette(palette);
        pictureBox->setAutoFillBackground(true);
        if (path.isEmpty()) {
            pictureBox->clear();
            return true;
        }
        // A missing file and an unreadable picture are thrown with different codes, 53 and 481.
        if (!QFileInfo(path).isFile()) throw AppError(53, QStringLiteral("File not found: %1").arg(path));
        QPixmap picture;
        // On a failed load setPixmap is never reached, so the box keeps its previous picture.
        if (!picture.load(path)) throw AppError(481, QStringLiteral("Invalid picture: %1").arg(path));
        pictureBox->setPixmap(picture);
        return true;
    });
}

}  // namespace modGlobalFunctions

namespace modFunctions {
QString funExportFlexGrigToText(const QTableView* grid) {
    return guardRaise(QStringLiteral("modFunctions.funExportFlexGrigToTextError"), [&] {
        if (!grid || !grid->model()) throw AppError(91, QStringLiteral("Object variable not set"));
        const QAbstractItemModel* model = grid->model();
        const int columns = model->columnCount();
        // A model with no columns gives an empty string even when it has rows.
        if (columns == 0) return QString();
        QStringList rows;
        // A grid whose horizontal header is hidden exports its data rows only.
        if (!grid->horizontalHeader()->isHidden()) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << model->headerData(c, Qt::Horizontal).toString();
            rows << cells.join(u'\t');
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            // Each cell is its display text; cells are joined by tabs and rows by CR LF, with no
            // break after the last row.
            for (int c = 0; c < columns; ++c) cells << model->data(model->index(r, c)).toString();
            rows << cells.join(u'\t');
        }
        return rows.join(QStringLiteral("\r\n"));
    });
}
}  // namespace modFunctions
