// The Service mode page: the home page and background to restore after a
// session, the session batch files, the forbidden applications, and the
// post-paid billing modes (the reference list is the set-up's).
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "options/frm_options.h"
#include "platform/text_editor.h"
#include "platform/wallpaper.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

// Only the text box changes here; the setting in memory takes the new home page when Save converts
// and copies the box's value.
void frmOptions::cmdBlankIEHomePage_Click() {
    guardShow(QStringLiteral("frmOptions.cmdBlankIEHomePage_ClickError"),
              [&] { txtSessClnRestoreIEHomePagePath->setText(blankHomePage()); });
}

void frmOptions::cmdPathBackground_Click() {
    guardShow(QStringLiteral("frmOptions.cmdPathBackground_ClickError"), [&] {
        modGlobalFunctions::subBrowseFile(txtSessClnRestoreBackgroundPath, strCleanupBackgroundPath,
                                          modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_WINDOWS),
                                          modFunctions::funLoadResString(10676), modFunctions::funLoadResString(10677),
                                          true);
        // Set only after the browse call returns, so a throw from it leaves the flag as it was.
        focusTabsOnActivation_ = true;
    });
}

// The box's value is copied into the setting only when Save runs.
void frmOptions::cmdRetreaveCurrentBackground_Click() {
    guardShow(QStringLiteral("frmOptions.cmdRetreaveCurrentBackground_ClickError"), [&] {
        // No background that can be read leaves the box empty, without a word.
        const QString path = platform::currentWallpaperPath();
        txtSessClnRestoreBackgroundPath->setText(path);
        txtSessClnRestoreBackgroundPath->setToolTip(path);
        // The tool tip holds the whole path. Putting the cursor at the end scrolls a long path so
        // that its end shows in the box.
        txtSessClnRestoreBackgroundPath->setCursorPosition(int(path.size()));
    });
}

// One handler serves both batch files. The start flag picks the box, the stored path, the dialog's
// second string and the error name, so the error log tells the two buttons apart.
void frmOptions::cmdSessBachPath_Click(bool start) {
    guardShow(start ? QStringLiteral("frmOptions.cmdSessBachStartPath_ClickError")
                    : QStringLiteral("frmOptions.cmdSessBachEndPath_ClickError"),
              [&] {
                  modGlobalFunctions::subBrowseFile(
                      start ? txtSessBatchStart : txtSessBatchEnd, start ? strBatchStartPath : strBatchEndPath,
                      modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP),
                      modFunctions::funLoadResString(10869), modFunctions::funLoadResString(start ? 10870 : 10871), true);
                  focusTabsOnActivation_ = true;
              });
}

void frmOptions::cmdSessBachOpen_Click(bool start) {
    guardShow(start ? QStringLiteral("frmOptions.cmdSessBachStartOpen_ClickError")
                    : QStringLiteral("frmOptions.cmdSessBachEndOpen_ClickError"),
              [&] {
                  // A text editor with the path as its one argument: the
                  // file's own opener could run the batch file.
                  const QString path = (start ? txtSessBatchStart : txtSessBatchEnd)->text();
                  // The message depends on whether any editor program is known: an empty program
                  // name means none was found, otherwise starting it failed.
                  if (!platform::startTextEditor(path))
                      throw AppError(53, platform::textEditorProgram().isEmpty()
                                             ? QStringLiteral("No text editor was found on this computer")
                                             : QStringLiteral("The text editor could not be started"),
                                     QStringLiteral("frmOptions"));
              });
}

void frmOptions::txtAppName_Change() {
    guardShow(QStringLiteral("frmOptions.txtAppName_ChangeError"), [&] {
        // "*" joins the stored names: a name cannot hold one.
        if (!txtAppName->text().contains(u'*')) return;
        // For example, "note*pad.exe" becomes "notepad.exe" with the cursor at 11. If setText runs
        // this handler again, the check above returns at once, since no "*" remains.
        const QString cleaned = QString(txtAppName->text()).remove(u'*');
        txtAppName->setText(cleaned);
        txtAppName->setCursorPosition(int(cleaned.size()));
    });
}

void frmOptions::cmdForbidAppAdd_Click() {
    guardShow(QStringLiteral("frmOptions.cmdForbidAppAdd_ClickError"), [&] {
        // An empty name is ignored. The box is cleared and refocused so the next name can be typed
        // straight away.
        if (txtAppName->text().isEmpty()) return;
        lstKilledApps->addItem(txtAppName->text());
        txtAppName->clear();
        modGlobalFunctions::funSetFocus(txtAppName);
        markChanged();
    });
}

void frmOptions::cmdForbidAppDelete_Click() {
    guardShow(QStringLiteral("frmOptions.cmdForbidAppDelete_ClickError"), [&] {
        QListWidgetItem* selected = lstKilledApps->currentItem();
        // A current item can exist without being selected, and after row -1 there is none. Either
        // case shows message 62 and removes nothing.
        if (!selected || !selected->isSelected()) {
            modMessageManager::funMsg(62);
            return;
        }
        // takeItem hands the item back to the caller, so it is deleted here; otherwise it would
        // stay allocated.
        delete lstKilledApps->takeItem(lstKilledApps->row(selected));
        // Clearing the current row and disabling the button means the next delete needs a fresh
        // click on the list, which enables it again.
        lstKilledApps->setCurrentRow(-1);
        markChanged();
        cmdForbidAppDelete->setEnabled(false);
    });
}

void frmOptions::lstKilledApps_Click() {
    guardShow(QStringLiteral("frmOptions.lstKilledApps_ClickError"), [&] { cmdForbidAppDelete->setEnabled(true); });
}

void frmOptions::cmdPathForbidApps_Click() {
    guardShow(QStringLiteral("frmOptions.cmdPathForbidApps_ClickError"), [&] {
        const QString desktop = modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP);
        // The desktop path serves as both the stored path and the starting folder.
        modGlobalFunctions::subBrowseFile(txtAppName, desktop, desktop, modFunctions::funLoadResString(10678),
                                          modFunctions::funLoadResString(10679), false);
        focusTabsOnActivation_ = true;
    });
}

// ------------------------------------------------------- post-paid modes

void frmOptions::optPostpaidSsMode_Click(int index) {
    try {
        markChanged();
        // Only the frame whose key equals the chosen index stays visible. For example, index 2
        // shows frame 2 and hides frame 1.
        for (auto it = fraPostpaidSsMode.begin(); it != fraPostpaidSsMode.end(); ++it) it.value()->setVisible(it.key() == index);
    } catch (...) {
    }
}

void frmOptions::optPostpaidSsModeRechSubMode_Click(int index) {
    try {
        markChanged();
        // While locked_ is set, the enabled state of the end increment and its label is left as it
        // is. Otherwise both are usable only in sub-mode 2.
        if (!locked_) {
            dtpPostpaidSsEndIncr->setEnabled(index == 2);
            lbl[89]->setEnabled(index == 2);
        }
    } catch (...) {
    }
}
