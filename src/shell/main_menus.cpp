// The fixed menus, the page switch of the function tabs, the re-localisation
// on a change of the desktop's settings and the page shortcuts.
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/user.h"
#include "shell/frm_about.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell_calls.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

void frmMain::mnuLogoff_Click() {
    // Each menu handler runs its body through guardShow, under an error name of its own.
    guardShow(QStringLiteral("frmMain.mnuLogoff_ClickError"), [&] { shell::calls().userLogoff(objCurrentUser, true); });
}

void frmMain::mnuMinimizeToSysTray_Click() {
    guardShow(QStringLiteral("frmMain.mnuMinimizeToSysTray_ClickError"), [&] { mnuSysTrayHide_Click(); });
}

void frmMain::mnuQuit_Click() {
    guardShow(QStringLiteral("frmMain.mnuQuit_ClickError"), [&] { close(); });
}

void frmMain::mnuOptions_Click() {
    guardShow(QStringLiteral("frmMain.mnuOptions_ClickError"), [&] { shell::calls().showOptions(this); });
}

void frmMain::mnuFunctions_Click(int index) {
    guardShow(QStringLiteral("frmMain.mnuFunctions_ClickError"), [&] {
        // The check mark follows the page, not the click.
        mnuFunctions[index]->setChecked(tbsFunctions->selectedKey() == QStringLiteral("k%1").arg(index));
        // Raises 35601 when no tab carries key k plus the index, for example a page whose tab was
        // never added. guardShow receives that error.
        tbsFunctions->selectKey(QStringLiteral("k%1").arg(index));
    });
}

void frmMain::mnuChangePasswdUser_Click() {
    guardShow(QStringLiteral("frmMain.mnuChangePasswdUser_ClickError"), [&] { shell::calls().showPasswdChangeUser(this); });
}

void frmMain::mnuUserAdmin_Click() {
    guardShow(QStringLiteral("frmMain.mnuUserAdmin_ClickError"), [&] { shell::calls().showUserAdmin(this); });
}

void frmMain::mnuChangePasswd_Click() {
    guardShow(QStringLiteral("frmMain.mnuChangePasswd_ClickError"), [&] { shell::calls().showPasswdChange(this); });
}

void frmMain::mnuDBMaintenance_Click() {
    guardShow(QStringLiteral("frmMain.mnuDBMaintenance_ClickError"), [&] { shell::calls().showDBMaintenance(this); });
}

void frmMain::mnuAbout_Click() {
    guardShow(QStringLiteral("frmMain.mnuAbout_ClickError"), [&] {
        // The dialog is a local object, so it is destroyed as soon as exec returns.
        frmAbout about(this);
        about.exec();
    });
}

void frmMain::tbsFunctions_Click() {
    guardShow(QStringLiteral("frmMain.tbsFunctions_ClickError"), [&] {
        const QString key = tbsFunctions->selectedKey();
        // Pages are numbered from 1 to match the keys k1, k2 and so on. When the selected key
        // matches no page, every frame and sub-menu is hidden and every menu item is unchecked.
        for (int i = 1; i <= fraFunctions.size(); ++i) {
            const bool current = key == QStringLiteral("k%1").arg(i);
            fraFunctions[i]->setVisible(current);
            mnuFunctions[i]->setChecked(current);
            mnuSubFunctions[i]->menuAction()->setVisible(current);
        }
        // Only the cards, members and session pages get a default button. Every other page clears
        // it.
        if (key == QLatin1String("k2")) setDefaultButton(cmdCrdFind);
        else if (key == QLatin1String("k3")) setDefaultButton(cmdCliFind);
        else if (key == QLatin1String("k5")) setDefaultButton(cmdSessionURLSearch);
        else setDefaultButton(nullptr);
    });
}

// Every loaded window that offers the operation sets its texts again. The
// about box, the group-selection popup and the print layout have none and
// are passed over.
void frmMain::sysInfo_SettingChanged() {
    guardShow(QStringLiteral("frmMain.sysInfo_SettingChangedError"), [] { subLocalizeLoadedWindows(); });
}

void frmMain::subLocalizeLoadedWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QMetaObject* meta = window->metaObject();
        // Matches the exact signature with no arguments. Windows without that method are skipped.
        if (meta->indexOfMethod("subLocalizeInterface()") < 0) continue;
        // A failed call raises 438 and ends the loop, so any windows not yet visited keep their
        // old texts.
        if (!QMetaObject::invokeMethod(window, "subLocalizeInterface", Qt::DirectConnection))
            throw AppError(438, QStringLiteral("Object doesn't support this property or method"));
    }
}

// Page shortcuts. A card or member command runs only while its menu item
// can be chosen, so a key never reaches a command the operator's rights
// have switched off.
void frmMain::Form_KeyUp(int keyCode, int shift) {
    // Swallows every exception, so a shortcut that fails does nothing and reports nothing.
    const auto step = [](auto&& body) {
        try {
            body();
        } catch (...) {
        }
    };
    const auto command = [](QAction* item) {
        // Only enabled items fire, which ties each shortcut to the state of its menu item.
        if (item->isEnabled()) item->trigger();
    };
    const auto find = [](QLineEdit* box, QPushButton* button) {
        // F3 with an empty box moves focus to the box. Otherwise it presses the find button, but
        // only if that button is enabled.
        if (box->text().isEmpty()) modGlobalFunctions::funSetFocus(box);
        else if (button->isEnabled()) button->click();
    };
    QString key;
    // Read inside step, so a failure leaves key empty and no page below matches.
    step([&] { key = tbsFunctions->selectedKey(); });
    // Only shift 0 (no modifier) and shift 2 (Ctrl alone) get through. Shift+F3, shift 1, does
    // nothing.
    if (shift != 0 && shift != 2) return;
    const bool ctrl = shift == 2;

    if (key == QLatin1String("k2")) {
        step([&] {
            if (!ctrl && keyCode == Qt::Key_F3) find(txtCrdFindNum, cmdCrdFind);
            else if (!ctrl && keyCode == Qt::Key_F4) command(mnuCrd[9]);
            else if (ctrl && keyCode == Qt::Key_E) modGlobalFunctions::funSetFocus(txtCrdPending);
            else if (ctrl && keyCode == Qt::Key_F) modGlobalFunctions::funSetFocus(txtCrdFindNum);
            else if (ctrl && keyCode == Qt::Key_H) command(mnuCrd[5]);
            else if (ctrl && keyCode == Qt::Key_N) command(mnuCrd[0]);
            else if (ctrl && keyCode == Qt::Key_R) command(mnuCrd[1]);
            else if (ctrl && keyCode == Qt::Key_S) command(mnuCrd[2]);
        });
    } else if (key == QLatin1String("k3")) {
        step([&] {
            if (!ctrl && keyCode == Qt::Key_F3) find(txtCliFind, cmdCliFind);
            else if (!ctrl && keyCode == Qt::Key_F4) command(mnuCli[9]);
            else if (ctrl && keyCode == Qt::Key_F) modGlobalFunctions::funSetFocus(txtCliFind);
            else if (ctrl && keyCode == Qt::Key_H) command(mnuCli[5]);
            else if (ctrl && keyCode == Qt::Key_M) command(mnuCli[2]);
            else if (ctrl && keyCode == Qt::Key_N) command(mnuCli[0]);
            else if (ctrl && keyCode == Qt::Key_R) command(mnuCli[1]);
        });
    } else if (key == QLatin1String("k5") || key == QLatin1String("k6")) {
        // Ctrl+P presses whichever print button belongs to the page shown, and only when that
        // button is enabled.
        QPushButton* print = key == QLatin1String("k5") ? cmdSessionPrint : cmdIncomePrint;
        step([&] {
            if (ctrl && keyCode == Qt::Key_P && print->isEnabled()) print->click();
        });
    }
}
