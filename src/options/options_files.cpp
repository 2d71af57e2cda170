// The message and logo files of the workstations: the switch that sends
// them, and per file a browse, an open and a preview button. Browsing starts
// from the saved path; opening and previewing use the path in the box.
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "options/frm_options.h"
#include "options/frm_previews.h"
#include "options/rtf_reader.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {
// Each row describes one workstation file. key names both the path box ("txtPath" + key) and the
// error procedure, and setting points at the saved path that browsing starts from.
struct FileRow {
    const char* key;
    QString* setting;
    int label;   // the row's label text, the browse dialog's title
    int filter;  // the browse dialog's filter text
    // picture selects the image preview instead of the rich-text one, and only the Logo row sets
    // it.
    bool picture;
};

// Rows 0 to 4 are the five message files, which share filter 10607. Row 5 is Logo, with filter
// 10608. Any other row raises error 9.
const FileRow& fileRow(int row) {
    static const FileRow rows[] = {
        {"Intro", &strMsgPathIntro, 10604, 10607, false},
        {"Blocked", &strMsgPathBlocked, 10603, 10607, false},
        {"NoCredit", &strMsgPathNoCredit, 10602, 10607, false},
        {"SessionEnd", &strMsgPathSessionEnd, 10601, 10607, false},
        {"SessionPaused", &strMsgPathSessionPaused, 10600, 10607, false},
        {"Logo", &strLogoPath, 10599, 10608, true},
    };
    if (row < 0 || row > 5) throw AppError(9, QStringLiteral("Subscript out of range"));
    return rows[row];
}

// For example, prefix "cmdPath" with row 2 gives "frmOptions.cmdPathNoCredit_ClickError".
QString procedure(const char* prefix, int row) {
    return QStringLiteral("frmOptions.%1%2_ClickError").arg(QLatin1String(prefix), QLatin1String(fileRow(row).key));
}
}  // namespace

// The check runs only while sending is switched on. Boxes that name no file (empty, missing or a
// folder) are skipped. The first file larger than rtf::kMaxFileBytes is reported through message
// 11040 with its path, and false is returned without checking later rows. A file exactly at the
// limit passes.
bool frmOptions::workstationFilesFit() {
    if (!chkWksnMsgLogoUpload->isChecked()) return true;
    for (int row = 0; row <= 5; ++row) {
        auto* box = qobject_cast<QLineEdit*>(control(QStringLiteral("txtPath") + QLatin1String(fileRow(row).key)));
        const QFileInfo file(box->text());
        if (!file.isFile() || file.size() <= rtf::kMaxFileBytes) continue;
        modMessageManager::funMsg(1, modFunctions::funLoadResString(11040, box->text()));
        return false;
    }
    return true;
}

void frmOptions::chkWksnMsgLogoUpload_Click() {
    markChanged();
    subApplyEnablingRules();
}

void frmOptions::cmdPath_Click(int row) {
    guardShow(procedure("cmdPath", row), [&] {
        const FileRow& r = fileRow(row);
        auto* box = qobject_cast<QLineEdit*>(control(QStringLiteral("txtPath") + QLatin1String(r.key)));
        // The browse dialog gets the saved setting as its start, the desktop folder, and the row's
        // resource texts as its filter and title.
        modGlobalFunctions::subBrowseFile(box, *r.setting,
                                          modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP),
                                          modFunctions::funLoadResString(r.filter), modFunctions::funLoadResString(r.label),
                                          true);
        // This is set after the dialog returns, whether or not a file was chosen.
        focusTabsOnActivation_ = true;
    });
}

void frmOptions::cmdShell_Click(int row) {
    guardShow(procedure("cmdShell", row), [&] {
        auto* box = qobject_cast<QLineEdit*>(control(QStringLiteral("txtPath") + QLatin1String(fileRow(row).key)));
        // A file the desktop cannot open is not reported.
        modGlobalFunctions::funStartDoc(box->text());
    });
}

void frmOptions::cmdPrev_Click(int row) {
    // This handler is not wrapped in guardShow because file-not-found (53) and access (75)
    // failures need a short message naming the path, not the general error report.
    QString path;
    FailureInfo failure;
    bool failed = false;
    try {
        const FileRow& r = fileRow(row);
        // The path is read before any check, so that message 63 can name it.
        path = qobject_cast<QLineEdit*>(control(QStringLiteral("txtPath") + QLatin1String(r.key)))->text();
        if (r.picture) {
            frmImgPrevew window(this);
            // The picture loader reports every failure alike: a missing or
            // unreadable file is told apart before it is asked.
            const QFileInfo file(path);
            if (path.isEmpty() || !file.exists() || file.isDir()) throw AppError(53, QStringLiteral("File not found"));
            if (!file.isReadable()) throw AppError(75, QStringLiteral("Path/File access error"));
            modGlobalFunctions::funLoadImg(path, window.picLogo);
            openOwnWindow(window);
        } else {
            frmTextPrevew window(this);
            // Errors from rtf::loadFile that carry 53 or 75 end in the same short message as the
            // picture checks.
            window.loadFile(path);
            openOwnWindow(window);
        }
    } catch (...) {
        failure = detail::currentFailure();
        failed = true;
    }
    if (!failed) return;
    if (failure.number == 53 || failure.number == 75) {
        modMessageManager::funMsg(63, path);
        return;
    }
    // Any other failure is traced, logged as "source: #number | description | source", and shown
    // through message 44 with the procedure name.
    const QString text = failure.source + QStringLiteral(": #") + QString::number(failure.number) + QStringLiteral(" | ") +
                         failure.description + QStringLiteral(" | ") + failure.source;
    modGlobalFunctions::subDebugTrace(text);
    modGlobalFunctions::subWriteLog(text);
    modMessageManager::funMsg(44, procedure("cmdPrev", row));
}
