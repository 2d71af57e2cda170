/*
 * Builds the log-on dialog: a highlighted strip with a welcome and an instruction, the login and
 * password boxes, and a default log-on button that is enabled only while a login is typed. A click
 * builds a clsUser from the lower-cased login and the typed password and passes it to
 * modFunctions::subUserLogin. On success it sets loggedOn_ and accepts; on failure it shows
 * message 3 and asks for the password again. reject, done and closeEvent refuse to end the window
 * until loggedOn_ is set. blnLogonOpen is true from each show until Form_Unload.
 */
#include "operators/frm_logon.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "operators/dialog_common.h"
#include "operators/logon.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace dialogcommon;

// Set by showEvent and cleared by Form_Unload, which both done (after a log-on) and the destructor
// call.
bool blnLogonOpen = false;

frmLogon::frmLogon(QWidget* owner) : QDialog(owner) {
    fixedFrame(this);
    // The four labels are created here and moved into the strip and the framed box further on.
    for (int i = 0; i < 4; ++i) lbl << plainLabel(this);

    // The welcome and the instruction on a coloured strip across the top.
    auto* strip = new QFrame(this);
    strip->setAutoFillBackground(true);
    QPalette stripColours = strip->palette();
    // The strip takes its palette's highlight colours as its background and text colours.
    stripColours.setColor(QPalette::Window, stripColours.color(QPalette::Highlight));
    stripColours.setColor(QPalette::WindowText, stripColours.color(QPalette::HighlightedText));
    strip->setPalette(stripColours);
    imgConsole = new QLabel(strip);
    imgConsole->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    // Reparented into the strip before it is added to the strip's layout.
    lbl[2]->setParent(strip);
    lbl[3]->setParent(strip);
    auto* stripTexts = new QVBoxLayout;
    stripTexts->addWidget(lbl[2]);
    stripTexts->addWidget(lbl[3]);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->addLayout(stripTexts, 1);
    stripLayout->addWidget(imgConsole);

    txtLogin = new QLineEdit(this);
    txtLogin->setMaxLength(255);
    // passwordBox's default limits the password to 20 characters.
    txtPasswd = passwordBox(this);
    selectAllOnFocus(txtLogin);
    selectAllOnFocus(txtPasswd);
    cmdLogon = button(this);
    cmdLogon->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // Default, so Enter in either box presses it; it stays disabled until txtLogin_Change sees a
    // login.
    cmdLogon->setDefault(true);
    cmdLogon->setEnabled(false);

    // The two boxes framed by a flat rectangle, the button to their right.
    auto* boxes = new QFrame(this);
    boxes->setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(boxes);
    lbl[0]->setParent(boxes);
    lbl[1]->setParent(boxes);
    txtLogin->setParent(boxes);
    txtPasswd->setParent(boxes);
    grid->addWidget(lbl[0], 0, 0);
    grid->addWidget(txtLogin, 0, 1);
    grid->addWidget(lbl[1], 1, 0);
    grid->addWidget(txtPasswd, 1, 1);
    txtLogin->setMinimumWidth(180);
    auto* entry = new QHBoxLayout;
    entry->addWidget(boxes, 1);
    entry->addWidget(cmdLogon);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(strip);
    layout->addLayout(entry);
    // SetFixedSize fixes the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(txtLogin, &QLineEdit::textChanged, this, &frmLogon::txtLogin_Change);
    connect(cmdLogon, &QPushButton::clicked, this, &frmLogon::cmdLogon_Click);
    // Runs last, once every control it sets fonts and texts on exists.
    Form_Load();
}

frmLogon::~frmLogon() {
    // A window unloaded without being closed (the administrator logged on
    // without it) unloads here.
    Form_Unload();
}

void frmLogon::Form_Load() {
    guardShow(QStringLiteral("frmLogon.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        // The welcome label is made bold after subResetFonts has run, so it ends up bold.
        QFont bold = lbl[2]->font();
        bold.setBold(true);
        lbl[2]->setFont(bold);
        subLocalizeInterface();
    });
}

void frmLogon::subLocalizeInterface() {
    guardShow(QStringLiteral("frmLogon.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(10774));
        cmdLogon->setText(res(10774));
        lbl[0]->setText(res(10775));
        lbl[1]->setText(res(10776));
        lbl[2]->setText(res(10782));
        lbl[3]->setText(res(10783));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmLogon::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set on every show, not only the first one.
    blnLogonOpen = true;
    // Where the typing starts: the login while it can be typed, else the password.
    if (!modGlobalFunctions::funSetFocus(txtLogin->isEnabled() && txtLogin->text().isEmpty() ? txtLogin : txtPasswd))
        modGlobalFunctions::funSetFocus(txtLogin);
}

void frmLogon::txtLogin_Change() { cmdLogon->setEnabled(!txtLogin->text().isEmpty()); }

void frmLogon::cmdLogon_Click() {
    guardShow(QStringLiteral("frmLogon.cmdLogon_ClickError"), [this] {
        clsUser user;
        // The login is lower-cased before it is handed on; the password is passed as typed.
        user.login = txtLogin->text().toLower();
        user.Passwd = txtPasswd->text();
        if (modFunctions::subUserLogin(user)) {
            // Must be set before accept: done ignores any result while loggedOn_ is false.
            loggedOn_ = true;
            accept();
            return;
        }
        // After a failed log-on the login stays, the password is cleared and it gets the focus for
        // the next try.
        modMessageManager::funMsg(3);
        txtPasswd->clear();
        modGlobalFunctions::funSetFocus(txtPasswd);
    });
}

// Left empty, so Escape does nothing.
void frmLogon::reject() {}

void frmLogon::done(int result) {
    // Only a log-on ends the window.
    if (!loggedOn_) return;
    // The dialog ends first and blnLogonOpen is cleared after it.
    QDialog::done(result);
    Form_Unload();
}

// Closing through the frame is ignored until a log-on has succeeded.
void frmLogon::closeEvent(QCloseEvent* event) {
    if (loggedOn_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Can run twice (from done and from the destructor); clearing the flag again does no harm.
void frmLogon::Form_Unload() { blnLogonOpen = false; }
