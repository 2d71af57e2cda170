/*
 * Asks the logged-on operator's password before the application quits. Quit compares the typed
 * text with objCurrentUser.Passwd; a match accepts and starts
 * operatorHooks().shutdownApplication(). A mismatch shows message 3, clears the box and puts the
 * focus back in it. Cancel only rejects. showOver runs the window modally as a stack object.
 */
#include "operators/frm_passwd_close.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "operators/dialog_common.h"
#include "operators/operator_hooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogcommon;

frmPasswdClose::frmPasswdClose(QWidget* owner) : QDialog(owner) {
    fixedFrame(this);
    // Two labels: the prompt and the password box's label.
    lbl << plainLabel(this) << plainLabel(this);
    // No length limit: the box only compares, with a password set elsewhere.
    txtPassword = passwordBox(this, 0);
    selectAllOnFocus(txtPassword);
    cmdQuit = button(this);
    // Quit is the default, so Enter in the password box tries the typed password.
    cmdQuit->setDefault(true);
    cmdCancel = button(this);

    auto* entry = new QHBoxLayout;
    entry->addWidget(lbl[1]);
    entry->addWidget(txtPassword, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdQuit);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl[0]);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    // SetFixedSize fixes the dialog at its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    txtPassword->setMinimumWidth(200);

    connect(cmdQuit, &QPushButton::clicked, this, &frmPasswdClose::cmdQuit_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPasswdClose::cmdCancel_Click);
    Form_Load();
}

void frmPasswdClose::showOver(QWidget* owner) {
    // exec blocks until Quit or Cancel ends the window, which is then destroyed as the call
    // returns.
    frmPasswdClose window(owner);
    window.exec();
}

void frmPasswdClose::Form_Load() {
    guardShow(QStringLiteral("frmPasswdClose.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
}

void frmPasswdClose::subLocalizeInterface() {
    guardShow(QStringLiteral("frmPasswdClose.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10130));
        // The prompt joins three resource strings, the middle one lower-cased and followed by a
        // space.
        lbl[0]->setText(res(10117) + res(10130).toLower() + u' ' + res(10000));
        lbl[1]->setText(res(10116));
        cmdCancel->setText(res(10123));
        cmdQuit->setText(res(10130));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmPasswdClose::cmdQuit_Click() {
    guardShow(QStringLiteral("frmPasswdClose.cmdQuit_ClickError"), [this] {
        // An exact, case-sensitive comparison with the password held for the current user.
        if (txtPassword->text() == objCurrentUser.Passwd) {
            // Accepted first, so the dialog is already hidden when the shutdown begins.
            accept();
            operatorHooks().shutdownApplication();
            return;
        }
        modMessageManager::funMsg(3);
        txtPassword->clear();
        modGlobalFunctions::funSetFocus(txtPassword);
    });
}

void frmPasswdClose::cmdCancel_Click() {
    // Only rejects; the server keeps running.
    guardShow(QStringLiteral("frmPasswdClose.cmdCancel_ClickError"), [this] { reject(); });
}
