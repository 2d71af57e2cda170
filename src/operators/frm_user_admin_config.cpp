/*
 * Builds and runs the operator editor. The constructor lays out the login, full name, two password
 * boxes and eight right check boxes, all checked, and keeps Add and Modify hidden; when the window
 * is shown, Form_Activate works out the mode from whichever of the two buttons is visible. Each
 * change to the login filters it, shows or hides the hint and enables both buttons only while the
 * login is non-empty. The flag placeholderShown_, set by subShowStoredPassword and cleared by any
 * typing in a password box, decides whether enteredUser carries a new password and what
 * cmdModify_Click passes to the update.
 */
#include "operators/frm_user_admin_config.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "database/row_writers.h"
#include "operators/dialog_common.h"
#include "operators/logon.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogcommon;

namespace {
// What the password boxes hold for "the stored password, unchanged"; only
// its length shows (as asterisks).
const QString kStoredPassword(8, QChar(u'\u2022'));
}  // namespace

frmUserAdminConfig::frmUserAdminConfig(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    for (int i = 0; i < 5; ++i) lbl << plainLabel(this);
    txtLogin = new QLineEdit(this);
    txtLogin->setMaxLength(255);
    txtFullName = new QLineEdit(this);
    txtFullName->setMaxLength(50);
    txtNewPassword = passwordBox(this);
    txtCheckNewPassword = passwordBox(this);
    for (QLineEdit* box : {txtLogin, txtFullName, txtNewPassword, txtCheckNewPassword}) selectAllOnFocus(box);
    // The filter is watched only for focus leaving the login, which hides the hint.
    txtLogin->installEventFilter(this);

    // A label styled in the tooltip palette, placed in the grid row under the login;
    // txtLogin_Change shows it and losing focus hides it.
    txtLoginToolTip = plainLabel(this);
    txtLoginToolTip->setWordWrap(true);
    txtLoginToolTip->setAutoFillBackground(true);
    txtLoginToolTip->setFrameShape(QFrame::Box);
    txtLoginToolTip->setBackgroundRole(QPalette::ToolTipBase);
    txtLoginToolTip->setForegroundRole(QPalette::ToolTipText);
    txtLoginToolTip->hide();

    QList<QCheckBox*> rights;
    // Each right starts checked, so a new operator gets every right unless some are cleared;
    // `rights` keeps the order in which they are laid out below.
    for (QCheckBox** box : {&chkAccessJournals, &chkAccessUnblock, &chkAccessDelRecharge, &chkAccessCards, &chkAccessCardCreation,
                            &chkAccessMassCardCreation, &chkAccessClients, &chkAccessClientCreation}) {
        *box = new QCheckBox(this);
        (*box)->setChecked(true);
        rights << *box;
    }
    cmdAdd = button(this);
    cmdAdd->hide();
    // Add starts disabled because the login starts empty; txtLogin_Change enables it once the
    // login has text.
    cmdAdd->setEnabled(false);
    cmdModify = button(this);
    cmdModify->hide();
    cmdCancel = button(this);

    auto* fields = new QGridLayout;
    fields->addWidget(lbl[0], 0, 0);
    fields->addWidget(txtLogin, 0, 1);
    fields->addWidget(txtLoginToolTip, 1, 1);
    fields->addWidget(lbl[3], 2, 0);
    fields->addWidget(txtFullName, 2, 1);
    fields->addWidget(lbl[1], 3, 0);
    fields->addWidget(txtNewPassword, 3, 1);
    fields->addWidget(lbl[2], 4, 0);
    fields->addWidget(txtCheckNewPassword, 4, 1);
    txtLogin->setMinimumWidth(220);

    auto* rightsBox = new QVBoxLayout;
    rightsBox->addWidget(lbl[4]);
    for (QCheckBox* box : rights) {
        // A dependent right sits indented under the right it needs.
        const bool dependent = box == chkAccessCardCreation || box == chkAccessMassCardCreation || box == chkAccessClientCreation;
        auto* line = new QHBoxLayout;
        if (dependent) line->addSpacing(20);
        line->addWidget(box);
        rightsBox->addLayout(line);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdModify);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(rightsBox);
    layout->addLayout(buttons);
    // The window takes the size of its content, so it grows and shrinks as the hint under the
    // login appears and disappears.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(txtLogin, &QLineEdit::textChanged, this, &frmUserAdminConfig::txtLogin_Change);
    connect(chkAccessCards, &QCheckBox::toggled, this, &frmUserAdminConfig::chkAccessCards_Click);
    connect(chkAccessClients, &QCheckBox::toggled, this, &frmUserAdminConfig::chkAccessClients_Click);
    for (QLineEdit* box : {txtNewPassword, txtCheckNewPassword})
        connect(box, &QLineEdit::textEdited, this, [this] { placeholderShown_ = false; });
    connect(cmdAdd, &QPushButton::clicked, this, &frmUserAdminConfig::cmdAdd_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmUserAdminConfig::cmdModify_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmUserAdminConfig::cmdCancel_Click);
    // Runs last, once every widget exists, so the localization can set all the texts.
    Form_Load();
}

void frmUserAdminConfig::Form_Load() {
    guardShow(QStringLiteral("frmUserAdminConfig.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
}

void frmUserAdminConfig::subLocalizeInterface() {
    guardShow(QStringLiteral("frmUserAdminConfig.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        cmdCancel->setText(res(10765));
        cmdAdd->setText(res(10757));
        cmdModify->setText(res(10759));
        lbl[0]->setText(res(10766));
        lbl[1]->setText(res(10127));
        lbl[2]->setText(res(10128));
        lbl[3]->setText(res(10767));
        lbl[4]->setText(res(11027));
        chkAccessJournals->setText(res(10768));
        chkAccessUnblock->setText(res(10769));
        chkAccessDelRecharge->setText(res(10916));
        chkAccessCards->setText(res(11025));
        chkAccessCardCreation->setText(res(11010));
        chkAccessMassCardCreation->setText(res(10952));
        chkAccessClients->setText(res(11026));
        chkAccessClientCreation->setText(res(11011));
        // The hint lists the forbidden login characters run together with no separator.
        txtLoginToolTip->setText(res(10880, modGlobalFunctions::loginForbiddenChars().join(QString())));
        modGlobalFunctions::subNameControls(this);
    });
}

// The flag is set after both setText calls; since those do not fire textEdited, nothing clears it
// again.
void frmUserAdminConfig::subShowStoredPassword() {
    txtNewPassword->setText(kStoredPassword);
    txtCheckNewPassword->setText(kStoredPassword);
    placeholderShown_ = true;
}

void frmUserAdminConfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frmUserAdminConfig::Form_Activate() {
    // The visible button decides the mode, and whichever button is visible becomes the default, so
    // Enter triggers the current action.
    const bool add = !cmdAdd->isHidden();
    cmdAdd->setDefault(add);
    cmdModify->setDefault(!cmdModify->isHidden());
    // The login can be typed only when adding.
    txtLogin->setEnabled(add);
    // Both titles Thai, as the editor (text 10770 says "Modify user").
    setWindowTitle(res(add ? 10764 : 11168));
    // In modify mode the login cannot take the focus; the full name does.
    if (!modGlobalFunctions::funSetFocus(txtLogin)) modGlobalFunctions::funSetFocus(txtFullName);
}

void frmUserAdminConfig::txtLogin_Change() {
    // The forbidden characters are filtered out with an empty replacement; when the filter reports
    // that it had to act, the hint shows until the login loses focus.
    const bool clean = modGlobalFunctions::funFilterChars(txtLogin, modGlobalFunctions::loginForbiddenChars(), QString());
    txtLoginToolTip->setVisible(!clean);
    const bool named = !txtLogin->text().isEmpty();
    // Both buttons follow the login, and only the visible one matters.
    cmdAdd->setEnabled(named);
    cmdModify->setEnabled(named);
}

bool frmUserAdminConfig::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on unchanged, so the box still gets its focus-out handling.
    if (watched == txtLogin && event->type() == QEvent::FocusOut) txtLoginToolTip->hide();
    return QDialog::eventFilter(watched, event);
}

void frmUserAdminConfig::chkAccessCards_Click() {
    // Each creation right can be used only while its parent right is checked. Disabling a box does
    // not uncheck it, and enteredUser reads isChecked either way.
    chkAccessCardCreation->setEnabled(chkAccessCards->isChecked());
    chkAccessMassCardCreation->setEnabled(chkAccessCards->isChecked());
}

void frmUserAdminConfig::chkAccessClients_Click() { chkAccessClientCreation->setEnabled(chkAccessClients->isChecked()); }

bool frmUserAdminConfig::keepsStoredPassword() const {
    // All three conditions must hold. After subShowStoredPassword the flag is set and both boxes
    // hold the placeholder, which gives true; typing in one box clears the flag, so even retyping
    // the same eight dots gives false.
    return placeholderShown_ && txtNewPassword->text() == kStoredPassword && txtCheckNewPassword->text() == kStoredPassword;
}

bool frmUserAdminConfig::passwordsAgree() {
    // Two empty boxes also agree, which sets an empty password.
    if (txtCheckNewPassword->text() == txtNewPassword->text()) return true;
    modMessageManager::funMsg(4);
    txtNewPassword->clear();
    txtCheckNewPassword->clear();
    placeholderShown_ = false;
    modGlobalFunctions::funSetFocus(txtNewPassword);
    return false;
}

clsUser frmUserAdminConfig::enteredUser() const {
    clsUser user;
    // The login is stored lower-cased, so "OpS1" becomes "ops1".
    user.login = txtLogin->text().toLower();
    user.FullName = txtFullName->text();
    user.AccessJournals = chkAccessJournals->isChecked();
    user.AccessUnblock = chkAccessUnblock->isChecked();
    user.AccessDelRecharge = chkAccessDelRecharge->isChecked();
    user.AccessCards = chkAccessCards->isChecked();
    user.AccessCardCreation = chkAccessCardCreation->isChecked();
    user.AccessMassCardCreation = chkAccessMassCardCreation->isChecked();
    user.AccessClients = chkAccessClients->isChecked();
    user.AccessClientCreation = chkAccessClientCreation->isChecked();
    // When the stored password is kept, Passwd stays at its default and is not filled from the
    // box.
    if (!keepsStoredPassword()) user.Passwd = txtNewPassword->text();
    return user;
}

void frmUserAdminConfig::cmdAdd_Click() {
    guardShow(QStringLiteral("frmUserAdminConfig.cmdAdd_ClickError"), [this] {
        // Passwords are checked first. In add mode the flag is never set, so both entries are
        // compared.
        if (!passwordsAgree()) return;
        // The built-in administrator's login is reserved.
        if (logon::isAdminLogin(txtLogin->text()) || !modFunctionsDB::funDBAddUser(enteredUser())) {
            // The same message covers a reserved login and a failed insert; the `||` short-circuit
            // means a reserved login never reaches the database.
            modMessageManager::funMsg(70);
            modGlobalFunctions::funSetFocus(txtLogin);
            return;
        }
        accept();
        // An account now exists, so the status bar's no-users notice is removed after the window
        // closes.
        modFunctions::subStatusBarMessageRemove(QStringLiteral("NO_USERS"));
    });
}

void frmUserAdminConfig::cmdModify_Click() {
    guardShow(QStringLiteral("frmUserAdminConfig.cmdModify_ClickError"), [this] {
        // This is read before passwordsAgree, which can clear the boxes. A kept password skips the
        // comparison, and the update is told whether the password changed.
        const bool keep = keepsStoredPassword();
        if (!keep && !passwordsAgree()) return;
        modFunctionsDB::subDBUpdateUser(enteredUser(), !keep);
        accept();
    });
}

void frmUserAdminConfig::cmdCancel_Click() {
    // Closes the window with a rejected result, and nothing is written.
    guardShow(QStringLiteral("frmUserAdminConfig.cmdCancel_ClickError"), [this] { reject(); });
}
