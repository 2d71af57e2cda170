// The operator administration window and the operator editor.
#include "core/clock.h"
#include "core/helpers.h"
#include "core/password_hash.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/tab_order.h"
#include "core/toggle_accessible.h"
#include "database/db_main.h"
#include "operators/frm_user_admin.h"
#include "operators/frm_user_admin_config.h"
#include "operators_fixture.h"
#include "support/reader_names.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using modMessageManager::kYes;

namespace {
QStringList column(const QTableWidget* grid, int c) {
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r) cells << (grid->item(r, c) ? grid->item(r, c)->text() : QStringLiteral("<none>"));
    return cells;
}
QString storedPassword(const QString& login) {
    return dbMain.scalar(QStringLiteral("SELECT passwd FROM users WHERE login = ?"), login).toString();
}
bool editingEnabled(const frmUserAdmin& w) { return w.cmdAdd->isEnabled() && w.cmdModify->isEnabled() && w.cmdDelete->isEnabled(); }

class OperatorAdmin : public OperatorsTest {
protected:
    void unlock(frmUserAdmin& w, const QString& password) {
        if (!w.chkLocked->isChecked()) QTest::mouseClick(w.chkLocked, Qt::LeftButton);
        QTest::keyClicks(w.txtLockedPassword, password);
        QTest::keyClick(w.txtLockedPassword, Qt::Key_Return);
    }
};
}  // namespace

TEST_F(OperatorAdmin, TheLockOpensOnlyWithTheExactAdministratorPassword) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));  // an operator to modify and delete
    strAdminPassword = QStringLiteral("Adm");
    frmUserAdmin w;
    w.show();
    EXPECT_FALSE(w.cmdAdd->isEnabled() || w.cmdModify->isEnabled() || w.cmdDelete->isEnabled());
    EXPECT_TRUE(w.lblLocked->isVisible());
    EXPECT_FALSE(w.fraAdminPassword->isVisible());
    EXPECT_EQ(w.chkLocked->property("picture").toInt(), 1);
    EXPECT_TRUE(w.cmdClose->isDefault());

    QTest::mouseClick(w.chkLocked, Qt::LeftButton);
    EXPECT_TRUE(w.fraAdminPassword->isVisible());
    EXPECT_TRUE(w.cmdUnlockOptions->isDefault() && !w.cmdClose->isDefault());
    EXPECT_EQ(w.chkLocked->toolTip(), QStringLiteral("คลิกที่นี้เพื่อปิดการใช้งาน"));
    QTest::keyClicks(w.txtLockedPassword, QStringLiteral("adm"));
    QTest::keyClick(w.txtLockedPassword, Qt::Key_Return);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{3});
    EXPECT_TRUE(w.txtLockedPassword->text().isEmpty());
    EXPECT_TRUE(w.fraAdminPassword->isVisible());
    EXPECT_FALSE(editingEnabled(w));

    unlock(w, QStringLiteral("Adm"));
    EXPECT_TRUE(editingEnabled(w));
    EXPECT_FALSE(w.fraAdminPassword->isVisible());
    EXPECT_TRUE(w.lblUnlocked->isVisible() && !w.lblLocked->isVisible());
    EXPECT_EQ(w.chkLocked->property("picture").toInt(), 2);
    EXPECT_TRUE(w.cmdClose->isDefault());

    QTest::mouseClick(w.chkLocked, Qt::LeftButton);
    EXPECT_FALSE(w.cmdAdd->isEnabled() || w.cmdModify->isEnabled() || w.cmdDelete->isEnabled());
    EXPECT_TRUE(w.lblLocked->isVisible());
    EXPECT_EQ(w.chkLocked->property("picture").toInt(), 1);
    EXPECT_EQ(w.chkLocked->toolTip(), QStringLiteral("คลิกที่นี้เพื่อเปิดใช้งาน"));
}

TEST_F(OperatorAdmin, WithoutAnAdministratorPasswordTheWindowOpensUnlockedAndRelocksWithoutAsking) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    frmUserAdmin w;
    w.show();
    EXPECT_TRUE(w.chkLocked->isChecked());
    EXPECT_TRUE(editingEnabled(w));
    QTest::mouseClick(w.chkLocked, Qt::LeftButton);
    EXPECT_FALSE(w.cmdAdd->isEnabled());
    QTest::mouseClick(w.chkLocked, Qt::LeftButton);
    EXPECT_TRUE(editingEnabled(w));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(OperatorAdmin, TheListShowsEveryAccountByLoginWithItsLastLogOn) {
    addAccount(QStringLiteral("zed"), QStringLiteral("pw"), QStringLiteral("Zed Z"));
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    dbMain.run(QStringLiteral("UPDATE users SET full_name = NULL, last_login = ? WHERE login = 'anna'"),
               toDayNumber(QDateTime(QDate(2024, 2, 3), QTime(7, 5))));
    frmUserAdmin w;
    EXPECT_EQ(column(w.fxgUsers, 0), (QStringList{"anna", "zed"}));
    EXPECT_EQ(column(w.fxgUsers, 1), (QStringList{"", "Zed Z"}));
    EXPECT_EQ(column(w.fxgUsers, 2),
              (QStringList{QLocale().toString(QDate(2024, 2, 3), QLocale::ShortFormat) + QStringLiteral(" 07:05"), QString()}));
    EXPECT_EQ(w.fxgUsers->horizontalHeaderItem(0)->text(), QStringLiteral("ชื่อผู้แลกะ"));
    EXPECT_EQ(w.lngSelUserRow, 1);
    EXPECT_EQ(w.fxgUsers->currentRow(), 0);
    EXPECT_EQ(rstUserList.count(), 2);
}

// With no operator the list showed one blank row as chosen, with Modify and
// Delete on: Return opened the editor for nobody. The blank row cannot be
// chosen, by the keys, a click or a reader, and Modify and Delete stay off
// while nobody is chosen; the first operator added is chosen at once, and
// Return and a double click edit him (not until the window was opened again).
TEST_F(OperatorAdmin, WithNoOperatorNothingIsChosenAndTheFirstOneAddedIsEditedAtOnce) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    taborder::install();
    frmUserAdmin w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    env.presenter.answer(kYes);
    QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(column(w.fxgUsers, 0), QStringList{QString()});  // one blank row
    ASSERT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_USERS")));
    const auto nobodyChosen = [&w](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(w.lngSelUserRow, 0);
        EXPECT_TRUE(w.fxgUsers->selectedItems().isEmpty());
        EXPECT_TRUE(readerSelectedRows(w.fxgUsers).isEmpty());
        EXPECT_TRUE(w.cmdAdd->isEnabled());
        EXPECT_FALSE(w.cmdModify->isEnabled() || w.cmdDelete->isEnabled());
    };
    nobodyChosen("the last one deleted");
    w.fxgUsers->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Home, Qt::Key_Space, Qt::Key_Return}) QTest::keyClick(w.fxgUsers, key);
    QTest::mouseClick(w.fxgUsers->viewport(), Qt::LeftButton, {}, w.fxgUsers->visualItemRect(w.fxgUsers->item(0, 0)).center());
    QAccessible::queryAccessibleInterface(w.fxgUsers)->tableInterface()->selectRow(0);
    nobodyChosen("the keys, a click and a reader on the blank row");
    EXPECT_TRUE(w.isVisible());
    frmUserAdmin reopened;
    nobodyChosen("opened again");

    whenModal<frmUserAdminConfig>([](frmUserAdminConfig& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("เพิ่มเจ้าหน้าที่"));
        EXPECT_TRUE(e.txtLogin->isEnabled());
        EXPECT_TRUE(e.cmdAdd->isVisible() && !e.cmdModify->isVisible());
        QTest::keyClicks(e.txtLogin, QStringLiteral("Bob"));
        QTest::keyClicks(e.txtFullName, QStringLiteral("Bob B"));
        QTest::keyClicks(e.txtNewPassword, QStringLiteral("pw"));
        QTest::keyClicks(e.txtCheckNewPassword, QStringLiteral("pw"));
        QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
    EXPECT_EQ(column(w.fxgUsers, 0), QStringList{QStringLiteral("bob")});
    EXPECT_TRUE(passwordhash::verify(storedPassword(QStringLiteral("bob")), QStringLiteral("pw")));
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_USERS")));
    EXPECT_EQ(w.lngSelUserRow, 1);
    EXPECT_TRUE(w.cmdModify->isEnabled() && w.cmdDelete->isEnabled());
    // Return in the list and a double click on his row edit him.
    const QRect row = w.fxgUsers->visualItemRect(w.fxgUsers->item(0, 0));
    for (const char* way : {"Return", "double click"}) {
        SCOPED_TRACE(way);
        auto edited = std::make_shared<QString>();
        whenModal<frmUserAdminConfig>([edited](frmUserAdminConfig& e) {
            *edited = e.cmdModify->isVisible() ? e.txtLogin->text() : QStringLiteral("not in modify mode");
            e.reject();
        });
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.fxgUsers->setFocus();
        if (way == std::string("Return")) QTest::keyClick(w.fxgUsers, Qt::Key_Return);
        else {
            QTest::mouseClick(w.fxgUsers->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(w.fxgUsers->viewport(), Qt::LeftButton, {}, row.center());
        }
        EXPECT_EQ(*edited, QStringLiteral("bob"));
    }
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{71});
}

TEST_F(OperatorAdmin, ModifyNeverShowsTheStoredPasswordAndKeepsItUnlessTheBoxesAreEdited) {
    addAccount(QStringLiteral("anna"), QStringLiteral("secret"), QStringLiteral("Anna"), false);
    dbMain.run(QStringLiteral("UPDATE users SET access_cards = -1, access_card_creation = -1"));
    const QString before = storedPassword(QStringLiteral("anna"));
    frmUserAdmin w;
    w.show();
    whenModal<frmUserAdminConfig>([](frmUserAdminConfig& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("แก้ไขเจ้าหน้าที่"));  // Thai as the editor; it was English
        EXPECT_EQ(e.txtLogin->text(), QStringLiteral("anna"));
        EXPECT_FALSE(e.txtLogin->isEnabled());
        EXPECT_NE(e.txtNewPassword->text(), QStringLiteral("secret"));
        EXPECT_FALSE(e.txtNewPassword->text().contains(QStringLiteral("secret")));
        EXPECT_TRUE(e.chkAccessCards->isChecked() && e.chkAccessCardCreation->isChecked());
        EXPECT_FALSE(e.chkAccessJournals->isChecked() || e.chkAccessClients->isChecked());
        EXPECT_FALSE(e.chkAccessClientCreation->isEnabled());
        e.txtFullName->setText(QStringLiteral("Anna B"));
        QTest::mouseClick(e.cmdModify, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdModify, Qt::LeftButton);
    EXPECT_EQ(storedPassword(QStringLiteral("anna")), before);
    EXPECT_EQ(column(w.fxgUsers, 1), QStringList{QStringLiteral("Anna B")});

    // Emptying both boxes sets an empty password.
    whenModal<frmUserAdminConfig>([](frmUserAdminConfig& e) {
        QTest::keyClick(e.txtNewPassword, Qt::Key_Backspace);
        e.txtNewPassword->clear();
        QTest::keyClick(e.txtCheckNewPassword, Qt::Key_Backspace);
        e.txtCheckNewPassword->clear();
        QTest::keyClick(e.txtCheckNewPassword, Qt::Key_Return);
    });
    QTest::mouseClick(w.cmdModify, Qt::LeftButton);
    EXPECT_TRUE(passwordhash::verify(storedPassword(QStringLiteral("anna")), QString()));
}

// The question names the operator it deletes, in the window's language:
// it asked in English to "delete the selected user", naming nobody.
TEST_F(OperatorAdmin, DeletingAsksFirstSelectsTheNewLastRowAndRaisesTheNoticeWhenNoneIsLeft) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    addAccount(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("Bob Chai"));
    frmUserAdmin w;
    w.show();
    w.fxgUsers->setCurrentCell(1, 0);
    EXPECT_EQ(w.lngSelUserRow, 2);
    env.presenter.answer(modMessageManager::kNo);
    QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(column(w.fxgUsers, 0), (QStringList{"anna", "bob"}));
    ASSERT_TRUE(env.presenter.last());
    EXPECT_EQ(env.presenter.last()->text.toStdString(), "คุณแน่ใจว่าต้องการลบผู้ใช้ bob (Bob Chai)?");

    env.presenter.answer(kYes);
    QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(column(w.fxgUsers, 0), QStringList{QStringLiteral("anna")});
    EXPECT_EQ(w.lngSelUserRow, 1);
    EXPECT_FALSE(colStatusBarMessages.contains(QStringLiteral("NO_USERS")));

    env.presenter.answer(kYes);
    QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(env.presenter.last()->text.toStdString(), "คุณแน่ใจว่าต้องการลบผู้ใช้ anna?");  // no full name
    EXPECT_EQ(column(w.fxgUsers, 0), QStringList{QString()});
    EXPECT_EQ(w.lngSelUserRow, 0);  // the blank row is nobody
    ASSERT_TRUE(colStatusBarMessages.contains(QStringLiteral("NO_USERS")));
    EXPECT_EQ(colStatusBarMessages.item(QStringLiteral("NO_USERS"))->ImageIndex, 2);
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{71, 71, 71}));
}

// "แก้ไข..." and "ลบ" act on the row chosen with the keyboard (the arrow keys
// in the list, then Tab to the button and Space) as on one clicked, and so
// on the row a screen reader selects in the list.
TEST_F(OperatorAdmin, ModifyAndDeleteActOnTheRowChosenByTheKeyboard) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
    addAccount(QStringLiteral("somchai"), QStringLiteral("pw"));
    strAdminPassword.clear();
    taborder::install();
    frmUserAdmin w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(editingEnabled(w));
    const auto press = [&w](QPushButton* button) {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        for (int i = 0; i < 20 && QApplication::focusWidget() != button; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Space);
    };
    QString edited;
    const auto editor = [&edited] {
        whenModal<frmUserAdminConfig>([&edited](frmUserAdminConfig& e) {
            edited = e.txtLogin->text();
            e.reject();
        });
    };
    w.fxgUsers->setFocus();
    QTest::keyClick(w.fxgUsers, Qt::Key_Home);
    QTest::keyClick(w.fxgUsers, Qt::Key_Down);
    editor();
    press(w.cmdModify);
    EXPECT_EQ(edited, QStringLiteral("bob"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    // The row a screen reader selects through the list's table.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.fxgUsers);
    ASSERT_TRUE(list && list->tableInterface());
    list->tableInterface()->selectRow(2);
    editor();
    press(w.cmdModify);
    EXPECT_EQ(edited, QStringLiteral("somchai"));

    w.fxgUsers->setFocus();
    QTest::keyClick(w.fxgUsers, Qt::Key_Up);
    env.presenter.answer(kYes);
    press(w.cmdDelete);
    EXPECT_EQ(column(w.fxgUsers, 0), (QStringList{"anna", "somchai"}));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{71});
}

TEST_F(OperatorAdmin, TheEditorFiltersTheLoginAndShowsWhichCharactersAreRefused) {
    frmUserAdminConfig e;
    e.cmdAdd->setVisible(true);
    e.show();
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    EXPECT_FALSE(e.cmdAdd->isEnabled());
    QTest::keyClicks(e.txtLogin, QStringLiteral("abc "));
    EXPECT_EQ(e.txtLogin->text(), QStringLiteral("abc"));
    EXPECT_EQ(e.txtLogin->cursorPosition(), 3);
    EXPECT_TRUE(e.txtLoginToolTip->isVisible());
    EXPECT_EQ(e.txtLoginToolTip->text(),
              QStringLiteral("รูปแบบตัวอักษร: ") + modGlobalFunctions::loginForbiddenChars().join(QString()));
    EXPECT_TRUE(e.cmdAdd->isEnabled());
    QTest::keyClick(e.txtLogin, Qt::Key_Tab);
    EXPECT_FALSE(e.txtLoginToolTip->isVisible());
}

TEST_F(OperatorAdmin, TheEditorRefusesTheReservedAndExistingLoginsAndDifferingPasswords) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    frmUserAdminConfig e;
    e.cmdAdd->setVisible(true);
    e.show();
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QTest::keyClicks(e.txtLogin, QStringLiteral("ADMIN"));
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), 1);

    e.txtLogin->setText(QStringLiteral("Anna"));
    QTest::keyClicks(e.txtFullName, QStringLiteral("Other"));
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.txtFullName->text(), QStringLiteral("Other"));

    QTest::keyClicks(e.txtNewPassword, QStringLiteral("one"));
    QTest::keyClicks(e.txtCheckNewPassword, QStringLiteral("two"));
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);
    EXPECT_TRUE(e.txtNewPassword->text().isEmpty() && e.txtCheckNewPassword->text().isEmpty());
    EXPECT_TRUE(e.txtNewPassword->hasFocus());
    EXPECT_EQ(e.txtLogin->text(), QStringLiteral("Anna"));
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{70, 70, 4}));
}

TEST_F(OperatorAdmin, UntickingCardsDisablesButKeepsTheCreationRights) {
    frmUserAdminConfig e;
    e.cmdAdd->setVisible(true);
    e.show();
    QTest::keyClicks(e.txtLogin, QStringLiteral("Carl"));
    QTest::mouseClick(e.chkAccessCards, Qt::LeftButton);
    EXPECT_FALSE(e.chkAccessCardCreation->isEnabled() || e.chkAccessMassCardCreation->isEnabled());
    EXPECT_TRUE(e.chkAccessCardCreation->isChecked());
    QTest::mouseClick(e.cmdAdd, Qt::LeftButton);  // empty password accepted
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT login || access_cards || access_card_creation || access_mass_card_creation FROM users"))
                  .toString(),
              QStringLiteral("carl0-1-1"));
    EXPECT_TRUE(passwordhash::verify(storedPassword(QStringLiteral("carl")), QString()));
}

// Return on the chosen operator closed the window (its default button is
// Close) where a double click edits him, and after an unlocking by Enter the
// focus was on Close, so that the next Enter closed the window too. Return
// and Enter in the list edit the chosen operator as the double click does
// (locked, nothing, as the double click), and an unlocking leaves the focus
// in the list.
TEST_F(OperatorAdmin, ReturnInTheListEditsTheChosenOperatorAndNoUnlockingLeavesEnterOnClose) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
    strAdminPassword = QStringLiteral("Adm");
    taborder::install();
    frmUserAdmin w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(QApplication::focusWidget(), w.fxgUsers);
    QTest::keyClick(w.fxgUsers, Qt::Key_Down);
    QTest::keyClick(w.fxgUsers, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible()) << "Return on a locked list closed the window";

    unlock(w, QStringLiteral("Adm"));  // Enter in the password box
    ASSERT_TRUE(editingEnabled(w));
    EXPECT_EQ(QApplication::focusWidget(), w.fxgUsers) << "the unlocking left the focus elsewhere than on the list";
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        auto edited = std::make_shared<QString>();  // outlives a poll that finds no editor
        whenModal<frmUserAdminConfig>([edited](frmUserAdminConfig& e) {
            *edited = e.cmdModify->isVisible() ? e.txtLogin->text() : QStringLiteral("not in modify mode");
            e.reject();
        });
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(*edited, QStringLiteral("bob"));
        EXPECT_TRUE(w.isVisible()) << "Enter closed the window";
        EXPECT_EQ(w.focusWidget(), w.fxgUsers);
    }
    // Without an administrator password the window opens unlocked, the focus in the list.
    strAdminPassword.clear();
    frmUserAdmin open;
    open.show();
    open.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&open));
    EXPECT_EQ(QApplication::focusWidget(), open.fxgUsers);
}

// Space on the padlock locked the window and moved the focus to Close, so
// that a second Space closed it. The padlock keeps the focus wherever
// nothing is to be typed; unlocking with a password takes it to the box.
TEST_F(OperatorAdmin, SpaceOnThePadlockLeavesTheFocusOnIt) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    for (const QString& password : {QString(), QStringLiteral("Adm")}) {
        SCOPED_TRACE(password.toStdString());
        strAdminPassword = password;
        frmUserAdmin w;
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        if (!password.isEmpty()) unlock(w, password);
        ASSERT_TRUE(editingEnabled(w));
        w.chkLocked->setFocus(Qt::TabFocusReason);
        // The focus moves once, straight to where it ends: unlocking without
        // a password went by the list and back, a reader told both.
        int moves = 0;
        const QMetaObject::Connection watching =
            QObject::connect(qApp, &QApplication::focusChanged, [&moves](QWidget*, QWidget*) { ++moves; });
        QTest::keyClick(w.chkLocked, Qt::Key_Space);
        EXPECT_FALSE(editingEnabled(w)) << "Space did not lock";
        EXPECT_EQ(QApplication::focusWidget(), w.chkLocked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QObject::disconnect(watching);
        EXPECT_TRUE(w.isVisible()) << "the second Space closed the window";
        EXPECT_EQ(QApplication::focusWidget(), password.isEmpty() ? static_cast<QWidget*>(w.chkLocked) : w.txtLockedPassword);
        EXPECT_EQ(moves, password.isEmpty() ? 0 : 1);
        EXPECT_EQ(editingEnabled(w), password.isEmpty());
    }
}

// A reader's Press on "แก้ไข..." is a click: the focus goes to the button,
// and cancelling "Modify user" lands there, where a click or Space leaves
// it; pressed by the reader from the list, the focus came back to the list.
TEST_F(OperatorAdmin, CancellingModifyPressedByAReaderLandsOnTheButton) {
    addAccount(QStringLiteral("anna"), QStringLiteral("pw"));
    strAdminPassword.clear();
    taborder::install();
    toggleaccessible::install();  // as the program does before its first window
    frmUserAdmin w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.fxgUsers, Qt::Key_Down);
    ASSERT_TRUE(w.cmdModify->isEnabled());
    ASSERT_EQ(QApplication::focusWidget(), w.fxgUsers);
    auto cancelled = std::make_shared<bool>(false);
    whenModal<frmUserAdminConfig>([cancelled](frmUserAdminConfig& e) {
        *cancelled = true;
        e.cmdCancel->click();
    });
    QAccessible::queryAccessibleInterface(w.cmdModify)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(*cancelled);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(QApplication::focusWidget(), w.cmdModify);
}
