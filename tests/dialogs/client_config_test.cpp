// The member editor: the login's filter and test, the OK rule, creation
// (then the recharge of the new member) and modification.
#include "dialogs_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "core/program_switches.h"
#include "core/tab_order.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "dialogs/dialog_openers.h"
#include "dialogs/frm_client_config.h"
#include "server/catalogue_lists.h"
#include "server/recharge_selection.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class MemberEditor : public DialogTest {
protected:
    void open(frmClientConfig& d, bool modify) {
        d.subSetModify(modify);
        showAndActivate(d);
    }
    QStringList recharged;  // logins the recharge dialog was opened for
    void recordRecharges() {
        dialogs::openers().showRecharge = [this](QWidget*, qint32 type) {
            EXPECT_EQ(type, 2);
            recharged << objSelectedClient->login;
        };
    }
};

TEST_F(MemberEditor, LoginLosesForbiddenCharactersAndShowsTheHint) {
    frmClientConfig d(window.get());
    open(d, false);
    EXPECT_FALSE(d.cmdOK->isEnabled());
    d.txtLogin->setFocus();
    QTest::keyClicks(d.txtLogin, QStringLiteral("a#"));
    EXPECT_EQ(d.txtLogin->text(), QStringLiteral("a"));
    EXPECT_EQ(d.txtLogin->cursorPosition(), 1);
    EXPECT_FALSE(d.txtLoginToolTip->isHidden());
    QTest::keyClicks(d.txtLogin, QStringLiteral("b"));
    EXPECT_TRUE(d.txtLoginToolTip->isHidden());
    d.txtLogin->setText(QStringLiteral("x y$z%จ"));
    EXPECT_EQ(d.txtLogin->text(), QStringLiteral("xyz"));
    EXPECT_TRUE(d.txtLoginToolTip->toPlainText().endsWith(QStringLiteral("\\?/:*<>|\" '#~จ^`%$")));
}

TEST_F(MemberEditor, OkNeedsALoginAndTwoEqualPasswords) {
    frmClientConfig d(window.get());
    open(d, false);
    d.txtLogin->setText(QStringLiteral("ann"));
    EXPECT_TRUE(d.cmdOK->isEnabled());  // two empty passwords agree
    d.txtNewPassword->setText(QStringLiteral("a"));
    d.txtCheckNewPassword->setText(QStringLiteral("A"));
    EXPECT_FALSE(d.cmdOK->isEnabled());
    d.txtLogin->setText(QStringLiteral("anne"));
    EXPECT_FALSE(d.cmdOK->isEnabled());
    d.txtCheckNewPassword->setText(QStringLiteral("a"));
    EXPECT_TRUE(d.cmdOK->isEnabled());
}

// "Ann" while joann and annie exist: stored as ann, the member selected is
// ann (not the first login containing it), and its recharge opens.
TEST_F(MemberEditor, CreatesTheMemberSelectsItByExactLoginAndOpensItsRecharge) {
    intEventLevel = 10;
    addMember({QStringLiteral("annie")});
    addMember({QStringLiteral("joann")});
    modFunctions::subFillClients(false);
    recordRecharges();
    frmClientConfig d(window.get());
    open(d, false);
    d.txtLogin->setText(QStringLiteral("Ann"));
    d.txtNewPassword->setText(QStringLiteral("pw"));
    d.txtCheckNewPassword->setText(QStringLiteral("pw"));
    d.txtFullName->setText(QStringLiteral("Ann Smith"));
    d.txtComment->setPlainText(QStringLiteral("line 1\nline 2"));
    d.cmdOK->click();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(recharged, QStringList{QStringLiteral("ann")});
    EXPECT_EQ(value(QStringLiteral("SELECT login FROM clients WHERE login = 'ann'")).toString(), QStringLiteral("ann"));
    EXPECT_EQ(value(QStringLiteral("SELECT passwd FROM clients WHERE login = 'ann'")).toString(), QStringLiteral("pw"));
    EXPECT_EQ(value(QStringLiteral("SELECT comment FROM clients WHERE login = 'ann'")).toString(), QStringLiteral("line 1\nline 2"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM clients WHERE login = 'ann'")).toDouble(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT date_expiry = date_creation FROM clients WHERE login = 'ann'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT client_login FROM events WHERE Type = 61")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(colClients.at(lngSelClientIndex)->login, QStringLiteral("ann"));
    EXPECT_EQ(catalogueHooks().clientsRow(), lngSelClientIndex);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(MemberEditor, TakenLoginsAreRefused) {
    addMember({QStringLiteral("joann")});
    addCard({123456});
    addPending({654321});
    modFunctions::subFillClients(false);
    modFunctions::subFillCards(false);
    recordRecharges();
    frmClientConfig d(window.get());
    open(d, false);
    for (const QString& login : {QStringLiteral("JOANN"), QStringLiteral("123456")}) {
        env.presenter.boxes.clear();
        d.txtLogin->setText(login);
        d.cmdOK->click();
        ASSERT_EQ(env.presenter.numbers(), QList<qint32>{82});
        EXPECT_TRUE(env.presenter.last()->text.contains(u'"' + login + u'"'));
        EXPECT_TRUE(d.isVisible());
    }
    EXPECT_EQ(count(QStringLiteral("clients")), 1);
    // Leaving the login box tells it too; a pending card's number is free.
    env.presenter.boxes.clear();
    d.txtLogin->setFocus();
    d.txtLogin->setText(QStringLiteral("joann"));
    d.txtFullName->setFocus();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{82});
    d.txtLogin->setText(QStringLiteral("654321"));
    d.cmdOK->click();
    EXPECT_EQ(recharged, QStringList{QStringLiteral("654321")});
}

// The new-login button and Cancel could not take the focus: Tab passed them
// by. Tab reaches them; as a click on them, going to them does not count as
// leaving the login box: a taken login is told when the focus goes on from
// them to another control, and not when it comes back to the login.
TEST_F(MemberEditor, TheNewLoginButtonAndCancelTakeTheKeyboardWithoutTellingATakenLoginOnTheWay) {
    taborder::install();
    addMember({QStringLiteral("joann")});
    modFunctions::subFillClients(false);
    frmClientConfig d(window.get());
    open(d, false);
    const auto tab = [&d](bool back = false) { QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab); };
    d.txtLogin->setFocus();
    QTest::keyClicks(d.txtLogin, QStringLiteral("joann"));
    tab();
    EXPECT_EQ(QApplication::focusWidget(), d.cmdGenCode);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    tab(true);  // back to the login: nothing told
    EXPECT_EQ(QApplication::focusWidget(), d.txtLogin);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    tab();
    tab();  // on to the password: the taken login is told, the login box has the focus back
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{82});
    EXPECT_EQ(QApplication::focusWidget(), d.txtLogin);

    // Space on the new-login button makes a free login.
    env.presenter.boxes.clear();
    tab();
    QTest::keyClick(d.cmdGenCode, Qt::Key_Space);
    EXPECT_NE(d.txtLogin->text(), QStringLiteral("joann"));
    EXPECT_EQ(QApplication::focusWidget(), d.txtLogin);

    // Cancel, reached by Shift+Tab from the login, closes without a word.
    d.txtLogin->setText(QStringLiteral("joann"));
    tab(true);
    EXPECT_EQ(QApplication::focusWidget(), d.cmdCancel);
    QTest::keyClick(d.cmdCancel, Qt::Key_Space);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(count(QStringLiteral("clients")), 1);
}

// A member in use: the running session's record takes the new values at
// once; the password comes from the table when the record has none.
TEST_F(MemberEditor, ModifyingAMemberInUseChangesTheSessionsRecord) {
    addMember({QStringLiteral("somsak"), 0.5, true, 50000.0, false, QStringLiteral("Som"), QStringLiteral("old")});
    Station pc(QStringLiteral("PC-01"), 6);
    runMember(pc, QStringLiteral("somsak"));
    objSelectedClient = pc.record->CurrentClient;  // as the list hands a member in use
    frmClientConfig d(window.get());
    open(d, true);
    EXPECT_FALSE(d.txtLogin->isEnabled());
    EXPECT_FALSE(d.cmdGenCode->isEnabled());
    EXPECT_EQ(d.txtLogin->text(), QStringLiteral("somsak"));
    EXPECT_EQ(d.txtNewPassword->text(), QStringLiteral("pw"));
    EXPECT_TRUE(d.cmdOK->isEnabled());
    d.txtFullName->setText(QStringLiteral("Somsak K."));
    d.txtComment->setPlainText(QStringLiteral("new"));
    d.cmdOK->click();
    EXPECT_EQ(value(QStringLiteral("SELECT full_name FROM clients")).toString(), QStringLiteral("Somsak K."));
    EXPECT_EQ(value(QStringLiteral("SELECT passwd FROM clients")).toString(), QStringLiteral("pw"));
    EXPECT_EQ(pc.record->CurrentClient->FullName, QStringLiteral("Somsak K."));
    EXPECT_EQ(pc.record->CurrentClient->Comment, QStringLiteral("new"));
    EXPECT_EQ(pc.record->CurrentClient->Password, QStringLiteral("pw"));
    EXPECT_TRUE(pc.take(50).isEmpty());
    EXPECT_FALSE(d.isVisible());
}

TEST_F(MemberEditor, GeneratedLoginIsAFreeCardNumber) {
    addCard({123456});
    frmClientConfig d(window.get());
    open(d, false);
    d.cmdGenCode->click();
    bool number = false;
    const int n = d.txtLogin->text().toInt(&number);
    EXPECT_TRUE(number);
    EXPECT_GE(n, 100000);
    EXPECT_NE(n, 123456);
}
