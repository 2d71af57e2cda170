/*
 * Builds the shared password-change form and runs its checks, while a subclass supplies
 * currentPassword and changeTo. The constructor lays out three boxes with their labels, connects
 * both buttons and calls Form_Load, which resets the fonts and sets the localized texts. Change
 * first compares the old box with currentPassword, then the new box with its repeat, and only when
 * both match hands the new text to changeTo. Each handler runs inside guardShow under a procedure
 * name built from the window's name.
 */
#include "operators/password_form.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "operators/dialog_common.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogcommon;

PasswordChangeWindow::PasswordChangeWindow(QWidget* owner, const QString& formName, qint32 caption)
    : QDialog(owner), formName_(formName), caption_(caption) {
    fixedFrame(this);
    txtOldPassword = passwordBox(this);
    txtNewPassword = passwordBox(this);
    txtCheckNewPassword = passwordBox(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Labels are appended in box order, so lbl[0], lbl[1] and lbl[2] belong to the old, new and
    // repeat boxes, as subLocalizeInterface expects.
    for (QLineEdit* box : {txtOldPassword, txtNewPassword, txtCheckNewPassword}) {
        selectAllOnFocus(box);
        box->setMinimumWidth(180);
        lbl << plainLabel(this);
        grid->addWidget(lbl.last(), row, 0);
        grid->addWidget(box, row++, 1);
    }
    cmdChange = button(this);
    cmdChange->setDefault(true);
    cmdCancel = button(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdChange);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Keeps the window at its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdChange, &QPushButton::clicked, this, &PasswordChangeWindow::cmdChange_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &PasswordChangeWindow::cmdCancel_Click);
    Form_Load();
}

// For example, form name frmPasswdChange and "cmdChange_Click" give
// "frmPasswdChange.cmdChange_ClickError".
QString PasswordChangeWindow::procedure(const char* name) const { return formName_ + u'.' + QLatin1String(name) + QStringLiteral("Error"); }

void PasswordChangeWindow::Form_Load() {
    guardShow(procedure("Form_Load"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
}

void PasswordChangeWindow::subLocalizeInterface() {
    guardShow(procedure("subLocalizeInterface"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(caption_));
        lbl[0]->setText(res(10126));
        lbl[1]->setText(res(10127));
        lbl[2]->setText(res(10128));
        cmdChange->setText(res(10129));
        cmdCancel->setText(res(10123));
        modGlobalFunctions::subNameControls(this);
    });
}

void PasswordChangeWindow::cmdChange_Click() {
    guardShow(procedure("cmdChange_Click"), [this] {
        if (txtOldPassword->text() != currentPassword()) {
            modMessageManager::funMsg(3);
            // After a wrong old password only that box is emptied and focused; the new boxes keep
            // their text.
            txtOldPassword->clear();
            modGlobalFunctions::funSetFocus(txtOldPassword);
            return;
        }
        if (txtCheckNewPassword->text() != txtNewPassword->text()) {
            modMessageManager::funMsg(4);
            // A mismatch empties both new boxes, so both must be typed again.
            txtNewPassword->clear();
            txtCheckNewPassword->clear();
            modGlobalFunctions::funSetFocus(txtNewPassword);
            return;
        }
        changeTo(txtNewPassword->text());
    });
}

void PasswordChangeWindow::cmdCancel_Click() {
    guardShow(procedure("cmdCancel_Click"), [this] { reject(); });
}
