/*
 * Creates a member account or edits an existing one, depending on the flag that subSetModify sets
 * before the dialog is shown, because the activation and localization read it. On first show,
 * Form_Activate either leaves the login box empty and focused, or fills the boxes from
 * objSelectedClient and the stored password. In create mode, a login that is taken is refused when
 * the user leaves the login box and again at OK. OK then inserts the row and its event, selects
 * the new member and opens the recharge dialog. In modify mode, OK updates the row and any running
 * session's record.
 */
#include "dialogs/frm_client_config.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "dialogs/dialog_openers.h"
#include "dialogs/dialog_support.h"
#include "operators/dialog_common.h"
#include "server/account_lookup.h"
#include "server/card_numbers.h"
#include "server/catalogue_lists.h"
#include "server/recharge_selection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace dialogs;

namespace {
// The comment box's cap: the textChanged handler trims anything longer, so a pasted 300-character
// text keeps its first 255; the trim fires textChanged again, but at 255 characters nothing more
// is cut.
constexpr int kCommentLength = 255;

// A focus change that the window's own activation makes (a message box
// opening, the window going to the back) is no leaving of the box.
bool leftTheBox(const QEvent* event) {
    // The cast holds only because the caller checks for FocusOut before calling this.
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
}  // namespace

frmClientConfig::frmClientConfig(QWidget* owner) : QDialog(owner) {
    dialogcommon::fixedFrame(this);
    // Each label is registered under its index, so lbl[0] to lbl[4] in the layout and in
    // subLocalizeInterface find it.
    for (int i = 0; i <= 4; ++i) {
        QLabel* l = dialogcommon::plainLabel(this);
        l->setObjectName(QStringLiteral("lbl_%1").arg(i));
        lbl.add(i, l);
    }
    txtLogin = new QLineEdit(this);
    txtLogin->setObjectName(QStringLiteral("txtLogin"));
    txtLogin->setMaxLength(255);
    txtLogin->setMinimumWidth(220);
    // A read-only box dressed as a tooltip under the login; it stays hidden until txtLogin_Change
    // finds forbidden characters.
    txtLoginToolTip = new QPlainTextEdit(this);
    txtLoginToolTip->setReadOnly(true);
    txtLoginToolTip->setFocusPolicy(Qt::NoFocus);
    txtLoginToolTip->setFrameShape(QFrame::Box);
    txtLoginToolTip->setBackgroundRole(QPalette::ToolTipBase);
    txtLoginToolTip->setForegroundRole(QPalette::ToolTipText);
    // The text area paints with Base and Text, so the tooltip colours are copied into those roles
    // as well.
    QPalette tip = txtLoginToolTip->palette();
    tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
    txtLoginToolTip->setPalette(tip);
    txtLoginToolTip->setMaximumHeight(48);
    txtLoginToolTip->hide();
    cmdGenCode = dialogcommon::button(this);
    cmdGenCode->setObjectName(QStringLiteral("cmdGenCode"));
    cmdGenCode->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // Tab reaches it; a click leaves the focus where it is, so that pressing
    // it does not count as leaving the login box.
    cmdGenCode->setFocusPolicy(Qt::TabFocus);
    txtNewPassword = dialogcommon::passwordBox(this, 20);
    txtNewPassword->setObjectName(QStringLiteral("txtNewPassword"));
    txtCheckNewPassword = dialogcommon::passwordBox(this, 20);
    txtCheckNewPassword->setObjectName(QStringLiteral("txtCheckNewPassword"));
    txtFullName = new QLineEdit(this);
    txtFullName->setObjectName(QStringLiteral("txtFullName"));
    txtFullName->setMaxLength(50);
    txtComment = new QPlainTextEdit(this);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    txtComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtComment->setTabChangesFocus(true);
    txtComment->setMaximumHeight(90);
    for (QLineEdit* box : {txtLogin, txtNewPassword, txtCheckNewPassword, txtFullName}) dialogcommon::selectAllOnFocus(box);
    cmdOK = dialogcommon::button(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter presses OK; the comment box turns this off while it has the focus and restores it when
    // the focus leaves.
    cmdOK->setDefault(true);
    cmdCancel = dialogcommon::button(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Cancel leaves without the login box's check of a taken login: Tab
    // reaches it, a click leaves the focus where it is.
    cmdCancel->setFocusPolicy(Qt::TabFocus);

    auto* login = new QHBoxLayout;
    login->addWidget(txtLogin, 1);
    login->addWidget(cmdGenCode);
    auto* fields = new QGridLayout;
    fields->addWidget(lbl[0], 0, 0);
    fields->addLayout(login, 0, 1);
    fields->addWidget(txtLoginToolTip, 1, 1);
    fields->addWidget(lbl[1], 2, 0);
    fields->addWidget(txtNewPassword, 2, 1);
    fields->addWidget(lbl[2], 3, 0);
    fields->addWidget(txtCheckNewPassword, 3, 1);
    fields->addWidget(lbl[3], 4, 0);
    fields->addWidget(txtFullName, 4, 1);
    fields->addWidget(lbl[4], 5, 0, Qt::AlignTop);
    fields->addWidget(txtComment, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(txtLogin, &QLineEdit::textChanged, this, &frmClientConfig::txtLogin_Change);
    connect(txtNewPassword, &QLineEdit::textChanged, this, &frmClientConfig::txtNewPassword_Change);
    connect(txtCheckNewPassword, &QLineEdit::textChanged, this, &frmClientConfig::txtCheckNewPassword_Change);
    connect(txtComment, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = txtComment->toPlainText();
        if (text.size() > kCommentLength) txtComment->setPlainText(text.left(kCommentLength));
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmClientConfig::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmClientConfig::cmdCancel_Click);
    connect(cmdGenCode, &QPushButton::clicked, this, &frmClientConfig::cmdGenCode_Click);
    // The login and comment boxes are watched for their focus handlers, and the new-login button
    // and Cancel so that leaving them can run a postponed login check.
    for (QWidget* w : std::initializer_list<QWidget*>{txtLogin, txtComment, cmdGenCode, cmdCancel}) w->installEventFilter(this);
    Form_Load();
}

void frmClientConfig::Form_Load() {
    guardShow(QStringLiteral("frmClientConfig.Form_LoadError"), [this] { modGlobalFunctions::subResetFonts(this); });
}

void frmClientConfig::subSetModify(bool blnModify) { modify_ = blnModify; }

void frmClientConfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // activated_ is set only after Form_Activate returns, so activated() reports a finished
    // activation.
    activateOnceShown(this, activationScheduled_, [this] {
        Form_Activate();
        activated_ = true;
    });
}

void frmClientConfig::Form_Activate() {
    guardShow(QStringLiteral("frmClientConfig.Form_ActivateError"), [this] {
        subLocalizeInterface();
        // In create mode OK starts disabled until updateOK sees a login and matching passwords; in
        // modify mode the login is fixed and OK is ready at once.
        cmdOK->setEnabled(modify_);
        txtLogin->setEnabled(!modify_);
        cmdGenCode->setEnabled(!modify_);
        if (!modify_) {
            modGlobalFunctions::funSetFocus(txtLogin);
            return;
        }
        // Modify mode requires objSelectedClient to be set, because it is dereferenced without a
        // check.
        const clsClient& member = *objSelectedClient;
        txtLogin->setText(member.login);
        txtFullName->setText(member.FullName);
        txtComment->setPlainText(member.Comment);
        // The stored password, so that OK never blanks it when a record
        // came without one.
        QString password = member.Password;
        if (blnDBOpen) {
            const QVariant stored =
                dbMain.scalar(QStringLiteral("SELECT COALESCE(passwd, '') FROM clients WHERE login = ?"), member.login);
            if (stored.isValid()) password = stored.toString();
        }
        txtNewPassword->setText(password);
        txtCheckNewPassword->setText(password);
        modGlobalFunctions::funSetFocus(txtFullName);
    });
}

void frmClientConfig::subLocalizeInterface() {
    guardShow(QStringLiteral("frmClientConfig.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(modify_ ? 10826 : 10825));
        cmdOK->setText(res(modify_ ? 10759 : 10757));
        cmdOK->setIcon(style()->standardIcon(modify_ ? QStyle::SP_DialogApplyButton : QStyle::SP_FileDialogNewFolder));
        cmdCancel->setText(res(10765));
        lbl[0]->setText(res(10851));
        lbl[1]->setText(res(10127));
        lbl[2]->setText(res(10128));
        lbl[3]->setText(res(10767));
        lbl[4]->setText(res(10802));
        // The hint lists every forbidden character, joined with no separator.
        txtLoginToolTip->setPlainText(res(10880, modGlobalFunctions::loginForbiddenChars().join(QString())));
        cmdGenCode->setAccessibleName(res(11102));  // a picture, without a caption
        modGlobalFunctions::subNameControls(this);
    });
}

// ------------------------------------------------------------ the boxes

void frmClientConfig::updateOK() {
    // Example: login "abc" with "x" and "x" enables OK, and two empty passwords also match; an
    // empty login disables OK whatever the passwords are.
    cmdOK->setEnabled(!txtLogin->text().isEmpty() && txtNewPassword->text() == txtCheckNewPassword->text());
}

void frmClientConfig::txtLogin_Change() {
    guardLog(QStringLiteral("frmClientConfig.txtLogin_ChangeError"), [this] {
        // The hint shows while funFilterChars reports that the typed text was not clean.
        const bool clean =
            modGlobalFunctions::funFilterChars(txtLogin, modGlobalFunctions::loginForbiddenChars(), QString());
        txtLoginToolTip->setVisible(!clean);
        updateOK();
    });
}

void frmClientConfig::txtNewPassword_Change() { updateOK(); }
void frmClientConfig::txtCheckNewPassword_Change() { updateOK(); }

bool frmClientConfig::loginTaken(const QString& login) const {
    // Members are looked up by the lowered login; card numbers are looked up by the text as typed.
    const QString lower = login.toLower();
    // The lists are keyed by login (without regard to case) and by the card
    // number as text.
    if (colClients.contains(lower) || colCards.contains(login)) return true;
    if (!blnDBOpen) return false;
    if (dbMain.scalar(QStringLiteral("SELECT 1 FROM clients WHERE login = ?"), lower).isValid()) return true;
    bool number = false;
    const qint32 id = login.toInt(&number);
    // Only text that round-trips is checked as a card: "42" looks up card 42, "0042" parses to 42
    // but differs from "42" and is not looked up, and a number too large for qint32 fails to
    // parse.
    return number && QString::number(id) == login &&
           dbMain.scalar(QStringLiteral("SELECT 1 FROM cards WHERE ID = ?"), id).isValid();
}

void frmClientConfig::refuseLogin(const QString& login) {
    modMessageManager::funMsg(82, login);
    modGlobalFunctions::funSetFocus(txtLogin);
}

void frmClientConfig::txtLogin_LostFocus() {
    guardShow(QStringLiteral("frmClientConfig.txtLogin_LostFocusError"), [this] {
        txtLoginToolTip->hide();
        // In modify mode the login box is disabled and the login cannot change, so there is
        // nothing to check.
        if (modify_) return;
        if (loginTaken(txtLogin->text())) refuseLogin(txtLogin->text());
    });
}

void frmClientConfig::txtComment_GotFocus() {
    txtComment->selectAll();
    cmdOK->setDefault(false);
}

void frmClientConfig::txtComment_LostFocus() { cmdOK->setDefault(true); }

bool frmClientConfig::eventFilter(QObject* watched, QEvent* event) {
    // The login box is left for the new-login button or Cancel as a click
    // on them leaves it, that is not yet: its check waits until the focus
    // goes on from them to another control.
    const auto passing = [this](const QWidget* w) { return w == cmdGenCode || w == cmdCancel; };
    // Coming back into the login box drops a pending check, because leaving it again will check
    // anew.
    if (watched == txtLogin && event->type() == QEvent::FocusIn) loginCheckDue_ = false;
    if (event->type() == QEvent::FocusOut && leftTheBox(event)) {
        // The widget now holding the focus is taken as where the focus went.
        QWidget* next = QApplication::focusWidget();
        if (watched == txtLogin && passing(next)) {
            loginCheckDue_ = true;
        } else if (watched == txtLogin || (passing(static_cast<QWidget*>(watched)) && loginCheckDue_ && !passing(next) && next != txtLogin)) {
            loginCheckDue_ = false;
            txtLogin_LostFocus();
        }
    }
    if (watched == txtComment && event->type() == QEvent::FocusIn) txtComment_GotFocus();
    if (watched == txtComment && event->type() == QEvent::FocusOut) txtComment_LostFocus();
    // The base result is returned, so the watched widgets still get every event.
    return QDialog::eventFilter(watched, event);
}

void frmClientConfig::cmdGenCode_Click() {
    guardShow(QStringLiteral("frmClientConfig.cmdGenCode_ClickError"), [this] {
        // setText fires txtLogin_Change, which updates the hint and OK; the focus goes back to the
        // login box, so leaving it checks the generated number too.
        txtLogin->setText(QString::number(modFunctions::funNewCardNumber()));
        modGlobalFunctions::funSetFocus(txtLogin);
    });
}

void frmClientConfig::cmdCancel_Click() {
    guardShow(QStringLiteral("frmClientConfig.cmdCancel_ClickError"), [this] { reject(); });
}

// ------------------------------------------------------------ confirming

void frmClientConfig::cmdOK_Click() {
    guardShow(QStringLiteral("frmClientConfig.cmdOK_ClickError"), [this] {
        // A direct call still honours a disabled OK, so a missing login or unmatched passwords
        // never reach the database.
        if (!cmdOK->isEnabled()) return;
        if (modify_) modifyMember();
        else createMember();
    });
}

void frmClientConfig::modifyMember() {
    clsClient& member = *objSelectedClient;
    dbdetail::requireOpen(rsClients);
    // A member no longer in the table is left alone, and the dialog stays open.
    if (!dbMain.scalar(QStringLiteral("SELECT 1 FROM clients WHERE login = ?"), member.login).isValid()) return;
    member.Comment = txtComment->toPlainText();
    member.FullName = txtFullName->text();
    member.Password = txtNewPassword->text();
    dbMain.run(QStringLiteral("UPDATE clients SET comment = ?, passwd = ?, full_name = ? WHERE login = ?"), member.Comment,
               member.Password, member.FullName, member.login);
    // A running session carries the new values at once; nothing is sent.
    if (const auto w = sessionengine::workstationAt(modFunctions::funClientInUse(member, false))) {
        w->CurrentClient->Comment = member.Comment;
        w->CurrentClient->FullName = member.FullName;
        w->CurrentClient->Password = member.Password;
    }
    modFunctions::subFillClients(true);
    modFunctions::subUpdateUISelectedClient();
    accept();
}

void frmClientConfig::createMember() {
    const QString typed = txtLogin->text();
    // This check runs again here because Enter can press OK while the focus is still in the login
    // box, before any check on leaving it.
    if (loginTaken(typed)) {
        refuseLogin(typed);
        return;
    }
    // The row stores the lowered login; the event records the login as typed.
    const QString login = typed.toLower();
    dbdetail::requireOpen(rsClients);
    // Creation and expiry both start at today, with no time credit, and the account is active.
    const double now = appclock::nowDay();
    {
        // The insert and its event go in one transaction, committed only after both have run.
        sqlite::Transaction tr(dbMain);
        dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, full_name, comment, date_creation, date_expiry, "
                                  "time_credit, active) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   login, txtNewPassword->text(), txtFullName->text(), txtComment->toPlainText(), now, now, 0.0, true);
        modFunctionsDB::subDBAddEvent(EventTypeCode::MemberCreated, 0, 0, typed, 0, res(10829), 10);
        tr.commit();
    }
    QCoreApplication::processEvents();
    modFunctions::subFillClients(false);
    // The new member by its exact login (another login may contain it).
    const qint32 position = colClients.indexOf(login);
    if (position > 0) {
        catalogueHooks().selectClientsRow(position);
        lngSelClientIndex = position;
        objSelectedClient = colClients.at(position);
    } else {
        // No member list to select in: the recharge works on the new row.
        auto member = std::make_shared<clsClient>();
        member->login = login;
        member->Password = txtNewPassword->text();
        member->FullName = txtFullName->text();
        member->Comment = txtComment->toPlainText();
        member->DateCreation = member->DateExpiry = now;
        member->Active = true;
        objSelectedClient = member;
    }
    accept();
    // The recharge dialog gets this dialog's owner, because this dialog has already been accepted;
    // it works on objSelectedClient as set above.
    QWidget* owner = parentWidget();
    dialogs::openers().showRecharge(owner, 2);
    // Afterwards the member list and the selected member's view are refilled.
    modFunctions::subFillClients(true);
    modFunctions::subUpdateUISelectedClient();
}
