// The lock of the history window's recharges and the deletion of a recharge.
#include "dialogs_fixture.h"

#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "core/program_switches.h"
#include "dialogs/frm_card_history.h"
#include "server/recharge_selection.h"
#include "journals/flex_grid.h"
#include "support/day_units.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
}

class Deletion : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        strAdminPassword = QStringLiteral("Secret");
        objCurrentUser.AccessDelRecharge = false;
        objCurrentUser.Passwd = QStringLiteral("mine");
    }
    void TearDown() override {
        strAdminPassword.clear();
        DialogTest::TearDown();
    }
    void open(frmCardHistory& d, qint32 type) {
        d.subSetHistoryType(type);
        showAndActivate(d);
    }
    void unlock(frmCardHistory& d, const QString& password) {
        if (!d.chkLocked->isChecked()) d.chkLocked->click();
        d.txtLockedPassword->setText(password);
        d.cmdUnlockOptions->click();
    }
    void choose(frmCardHistory& d, int row) { d.fxgRecharges->setRow(row); }
    static int events(qint32 type) {
        return dbMain.scalar(QStringLiteral("SELECT COUNT(*) FROM events WHERE Type = ?"), type).toInt();
    }
};

// Administrator's password for an operator without the right: a wrong one
// (here only its letter case) keeps the panel open and the button hidden.
TEST_F(Deletion, LockTakesThePasswordAfreshAndExactly) {
    addCard({500001});
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    EXPECT_FALSE(d.chkLocked->isChecked());
    EXPECT_TRUE(d.cmdDeleteRecharge->isHidden());
    d.chkLocked->click();
    EXPECT_FALSE(d.fraAdminPassword->isHidden());
    EXPECT_TRUE(d.cmdUnlockOptions->isDefault());
    // The panel covers the label under it: nothing of that label shows
    // through around the password's caption and box.
    ASSERT_FALSE(d.lblUnlocked->isHidden());
    const QImage covered = d.fraLocked->grab().toImage();
    d.lblUnlocked->hide();
    EXPECT_EQ(d.fraLocked->grab().toImage(), covered);
    d.lblUnlocked->show();
    unlock(d, QStringLiteral("secret"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{3});
    EXPECT_TRUE(d.cmdDeleteRecharge->isHidden());
    EXPECT_FALSE(d.fraAdminPassword->isHidden());
    EXPECT_TRUE(d.txtLockedPassword->text().isEmpty());
    unlock(d, QStringLiteral("Secret"));
    EXPECT_FALSE(d.cmdDeleteRecharge->isHidden());
    EXPECT_TRUE(d.fraAdminPassword->isHidden());
    EXPECT_TRUE(d.cmdClose->isDefault());
    d.chkLocked->click();  // back to locked
    EXPECT_TRUE(d.cmdDeleteRecharge->isHidden());
    EXPECT_FALSE(d.lblLocked->isHidden());

    // The operator's right is read each time: now his own password unlocks.
    objCurrentUser.AccessDelRecharge = true;
    unlock(d, QStringLiteral("Secret"));
    EXPECT_TRUE(d.cmdDeleteRecharge->isHidden());
    unlock(d, QStringLiteral("mine"));
    EXPECT_FALSE(d.cmdDeleteRecharge->isHidden());
}

TEST_F(Deletion, AnEmptyPasswordOpensUnlockedAndAsksNothing) {
    strAdminPassword.clear();
    addCard({500001});
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    EXPECT_TRUE(d.chkLocked->isChecked());
    EXPECT_FALSE(d.cmdDeleteRecharge->isHidden());
    d.chkLocked->click();
    EXPECT_TRUE(d.cmdDeleteRecharge->isHidden());
    d.chkLocked->click();
    EXPECT_FALSE(d.cmdDeleteRecharge->isHidden());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

// Space on the padlock locked it and moved the focus to Close, so that a
// second Space closed the window. The padlock keeps the focus wherever
// nothing is to be typed; unlocking with a password takes it to the box.
TEST_F(Deletion, SpaceOnThePadlockLeavesTheFocusOnIt) {
    addCard({500001});
    selectCardRecord(500001);
    for (const QString& password : {QString(), QStringLiteral("Secret")}) {
        SCOPED_TRACE(password.toStdString());
        strAdminPassword = password;
        frmCardHistory d(window.get());
        open(d, 1);
        if (!password.isEmpty()) unlock(d, password);
        ASSERT_FALSE(d.cmdDeleteRecharge->isHidden());
        d.chkLocked->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(d.chkLocked->hasFocus());
        // The focus moves once, straight to where it ends: unlocking without
        // a password went by Close and back, a reader told both.
        int moves = 0;
        const QMetaObject::Connection watching =
            QObject::connect(qApp, &QApplication::focusChanged, [&moves](QWidget*, QWidget*) { ++moves; });
        QTest::keyClick(d.chkLocked, Qt::Key_Space);
        EXPECT_TRUE(d.cmdDeleteRecharge->isHidden()) << "Space did not lock";
        EXPECT_TRUE(d.chkLocked->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QObject::disconnect(watching);
        EXPECT_TRUE(d.isVisible()) << "the second Space closed the window";
        EXPECT_TRUE(password.isEmpty() ? d.chkLocked->hasFocus() : d.txtLockedPassword->hasFocus());
        EXPECT_EQ(moves, password.isEmpty() ? 0 : 1);
        EXPECT_EQ(d.cmdDeleteRecharge->isHidden(), !password.isEmpty());
    }
}

// A timed recharge sold for 20 leaves the journal with its hour, an event 23
// records it, and a second press finds no row chosen.
TEST_F(Deletion, TimedRechargeTakesItsTimeBack) {
    intEventLevel = 5;
    addCard({500001, kHour});
    const qint32 id = addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);
    env.presenter.answer(modMessageManager::kYes);
    d.cmdDeleteRecharge->click();
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{56});
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("500001")));
    EXPECT_TRUE(env.presenter.last()->text.endsWith(QStringLiteral("เวลาใหม่ที่มี0h")));
    EXPECT_FALSE(value(QStringLiteral("SELECT 1 FROM journ_income WHERE ID = ?"), id).isValid());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), 500001).toDouble(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Label FROM events WHERE Type = 23")).toString(),
              QStringLiteral("Recharge deleted: 20 | L"));
    EXPECT_EQ(d.lblCrdCredit->text(), QStringLiteral(" 0h"));
    EXPECT_DOUBLE_EQ(objSelectedCard->TimeCredit, 0);
    EXPECT_EQ(d.selectedRechargeRow(), 0);
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{56, 20}));
}

// The list's row shows the credit the books hold after a deletion, for a
// card and for a member: the deletion wrote the new credit into the list's
// own record, so the refill saw no change and the row kept 05:57:55 while
// the panel read 4h 57min 55sec.
TEST_F(Deletion, TheListRowShowsTheCreditLeftAfterADeletion) {
    const double credit = 5 * kHour + (57 * 60 + 55) / 86400.0;
    for (const qint32 type : {1, 2}) {
        SCOPED_TRACE(type);
        catalogue::ListGrid* grid = type == 1 ? ui().fxgCards : ui().fxgClients;
        if (type == 1) {
            addCard({500001, credit});
            addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
            selectCardRecord(500001);
        } else {
            addMember({QStringLiteral("somsak"), credit});
            addIncome(4, 20, kHour, QStringLiteral("L"), 0, QStringLiteral("somsak"));
            selectMemberRecord(QStringLiteral("somsak"));
        }
        ASSERT_EQ(grid->text(1, 1), QStringLiteral("05:57:55"));
        frmCardHistory d(window.get());
        open(d, type);
        unlock(d, QStringLiteral("Secret"));
        choose(d, 1);
        env.presenter.answer(modMessageManager::kYes);
        d.cmdDeleteRecharge->click();
        ASSERT_EQ(count(QStringLiteral("journ_income")), 0);
        EXPECT_EQ(grid->text(1, 1), QStringLiteral("04:57:55"));
        // A later refill keeps it so.
        type == 1 ? modFunctions::subFillCards(false) : modFunctions::subFillClients(false);
        EXPECT_EQ(grid->text(1, 1), QStringLiteral("04:57:55"));
    }
}

// After a deletion every tab shows the journal as it is then: the session
// written back while the window was open, and the page visited meanwhile.
// Only the recharges tab was filled again; the sessions tab kept the figures
// of when the window opened (00:00:31 where the journal held 00:01:49). The
// columns keep the width their texts took: the refill cut the dates
// ("15 Dec 2026 06:45:…").
TEST_F(Deletion, EveryTabFollowsADeletionWithItsColumnsWhole) {
    addCard({500001, kHour});
    addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
    addSession(500001, {}, 46000.5, 31.0 / 86400);
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    ASSERT_EQ(d.fxgSessions->textMatrix(1, 2), QStringLiteral("00:00:31"));
    const auto widths = [&d] {
        QList<QList<int>> all;
        for (FlexGrid* g : {d.fxgRecharges, d.fxgSessions, d.fxgURLs}) {
            all.append(QList<int>());
            for (int c = 0; c < g->cols(); ++c) all.last() << g->colWidth(c);
        }
        return all;
    };
    const QList<QList<int>> opened = widths();
    // The dates are wider than the columns' own width: they widened them.
    ASSERT_GT(opened[1][0], 1900);
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET time_connected = ? WHERE card_id = ?"), 109.0 / 86400, 500001);
    addUrl(500001, {}, 46000.6, QStringLiteral("Meanwhile"), QStringLiteral("https://example.org/"));
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);
    env.presenter.answer(modMessageManager::kYes);
    d.cmdDeleteRecharge->click();
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{56});
    EXPECT_EQ(d.fxgSessions->textMatrix(1, 2), QStringLiteral("00:01:49"));
    EXPECT_EQ(d.fxgSessions->textMatrix(0, 2), QStringLiteral("รวม"));  // the header stays
    bool found = false;
    for (int r = 1; r < d.fxgURLs->rows(); ++r) found = found || d.fxgURLs->textMatrix(r, 3) == QStringLiteral("https://example.org/");
    EXPECT_TRUE(found);
    // The same sessions keep their widths; the pages, one more now, at least theirs.
    const QList<QList<int>> refilled = widths();
    EXPECT_EQ(refilled[1], opened[1]);
    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < opened[g].size(); ++c) EXPECT_GE(refilled[g][c], opened[g][c]) << "grid " << g << ", column " << c;
}

// The event, the income deletion and the credit are written together: a
// credit that cannot be written leaves the sale and the event journal as
// they were.
TEST_F(Deletion, AFailedCreditWriteUndoesTheEventAndTheIncomeDeletion) {
    intEventLevel = 5;
    addCard({500001, kHour});
    addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);
    dbMain.run(QStringLiteral("CREATE TRIGGER no_credit BEFORE UPDATE ON cards BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    env.presenter.answer(modMessageManager::kYes);
    d.cmdDeleteRecharge->click();
    dbMain.run(QStringLiteral("DROP TRIGGER no_credit"));
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{56, 44}));
    EXPECT_EQ(count(QStringLiteral("journ_income")), 1);
    EXPECT_EQ(events(23), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM cards")).toDouble(), kHour);
    EXPECT_DOUBLE_EQ(objSelectedCard->TimeCredit, kHour);
}

// The stored credit decides, not the record the window was opened with.
TEST_F(Deletion, TheStoredCreditIsTakenNotAStaleRecord) {
    addCard({500001, kHour});
    addIncome(2, 20, 2 * kHour, QStringLiteral("two hours"), 500001);
    selectCardRecord(500001);
    objSelectedCard->TimeCredit = 5 * kHour;  // stale: the table holds one hour
    frmCardHistory d(window.get());
    open(d, 1);
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);
    d.cmdDeleteRecharge->click();
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{1});
    EXPECT_EQ(env.presenter.last()->text, QStringLiteral("ไม่มีเวลาเพียงพอสำหรับคูปองนี้ "));
    EXPECT_EQ(count(QStringLiteral("journ_income")), 1);

    // The other way round: the table holds three hours, the record none.
    dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ? WHERE ID = 500001"), 3 * kHour);
    objSelectedCard->TimeCredit = 0;
    env.presenter.answer(modMessageManager::kYes);
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(count(QStringLiteral("journ_income")), 0);
    EXPECT_NEAR(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = 500001")).toDouble(), kHour, 1e-12);
    EXPECT_NEAR(objSelectedCard->TimeCredit, kHour, 1e-12);
}

TEST_F(Deletion, RefusalsAndNoChangeNothing) {
    addMember({QStringLiteral("somsak"), kHour});
    addIncome(4, 20, QVariant().toDouble(), QStringLiteral("no time"), 0, QStringLiteral("somsak"));
    dbMain.run(QStringLiteral("UPDATE journ_income SET Time = NULL"));
    addIncome(4, 30, kHour, QStringLiteral("hour"), 0, QStringLiteral("somsak"));
    selectMemberRecord(QStringLiteral("somsak"));
    frmCardHistory d(window.get());
    open(d, 2);
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(env.presenter.last()->text, QStringLiteral("ลบไม่ได้."));
    choose(d, 2);
    env.presenter.answer(modMessageManager::kNo);
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(env.presenter.last()->number, 80);
    EXPECT_EQ(count(QStringLiteral("journ_income")), 2);
    EXPECT_EQ(count(QStringLiteral("events")), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM clients")).toDouble(), kHour);
}

// The in-use test runs again after the answer: a session that opened on the
// card meanwhile keeps its recharge.
TEST_F(Deletion, ASessionOpenedDuringTheConfirmationIsRefused) {
    addCard({500001, kHour});
    addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
    selectCardRecord(500001);
    Station pc(QStringLiteral("PC-01"), 2);
    frmCardHistory d(window.get());
    open(d, 1);
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);
    env.presenter.answer(modMessageManager::kYes);
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.number == 56) runCard(pc, 500001);
    };
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{56, 34}));
    EXPECT_EQ(count(QStringLiteral("journ_income")), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM cards")).toDouble(), kHour);

    // A session whose credit is used up does not count.
    env.presenter.whileOpen = nullptr;
    pc.record->State = 8;
    env.presenter.answer(modMessageManager::kYes);
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(count(QStringLiteral("journ_income")), 0);
}

TEST_F(Deletion, UnlimitedRechargeClearsTheFlagAndKeepsCreditAndExpiry) {
    intEventLevel = 5;
    addMember({QStringLiteral("somsak"), kHour, true, 47000.0, true});
    addIncome(4, 90, 0, QStringLiteral("day pass"), 0, QStringLiteral("somsak"), 46000, true);
    addIncome(4, 90, 0, QStringLiteral("day pass"), 0, QStringLiteral("somsak"), 46001, true);
    selectMemberRecord(QStringLiteral("somsak"));
    frmCardHistory d(window.get());
    open(d, 2);
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);
    env.presenter.answer(modMessageManager::kYes);
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{80});
    EXPECT_EQ(value(QStringLiteral("SELECT unlimited_play FROM clients")).toInt(), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM clients")).toDouble(), kHour);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT date_expiry FROM clients")).toDouble(), 47000);
    EXPECT_EQ(value(QStringLiteral("SELECT Label FROM events WHERE Type = 63")).toString(),
              QStringLiteral("Recharge deleted: ไม่จำกัดเวลา | day pass"));
    EXPECT_EQ(count(QStringLiteral("journ_income")), 1);
    EXPECT_EQ(d.lblCrdCredit->text(), QStringLiteral(" 1h"));
}

// A recharge handed to a session that has not ended: while that session's
// workstation is connected the deletion is refused, an information box as
// the in-use refusals beside it, in the window's language; once it has left
// (its link gone), the box asks, naming the workstation (its name, else the
// address the sale went to), and No keeps the sale, Yes deletes it.
TEST_F(Deletion, ARechargeHandedToASessionIsRefusedWhileItsWorkstationIsConnectedAndAskedOnceItLeft) {
    addCard({500001, 2 * kHour});
    const qint32 income = addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
    // Session 77 of pc7, not ended, handed the recharge at 10.0.0.7.
    const auto handedTo = [&](const QVariant& workstation) {
        dbMain.run(QStringLiteral("DELETE FROM journ_sessions"));
        dbMain.run(QStringLiteral("INSERT INTO journ_sessions (ID, card_id, date_start, type, computer_name, workstation_name) "
                                  "VALUES (77, 500001, 46000, 2, 'pc7', ?)"),
                   workstation);
        dbMain.run(QStringLiteral("INSERT OR REPLACE INTO session_counts (session_id, count, counted_at) VALUES (77, 0.1, 46000)"));
        dbMain.run(QStringLiteral("DELETE FROM session_sales"));
        dbMain.run(QStringLiteral("INSERT INTO session_sales (session_id, income_id, time_sold, address) "
                                  "VALUES (77, ?, ?, '10.0.0.7')"),
                   income, kHour);
    };
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    unlock(d, QStringLiteral("Secret"));
    choose(d, 1);

    handedTo(QStringLiteral("PC-07"));
    {
        Station pc(QStringLiteral("PC-07"), 8);
        runCard(pc, 500001, 8);  // its credit used up: not in use for the window's own test
        d.cmdDeleteRecharge->click();
        EXPECT_EQ(env.presenter.numbers(), QList<qint32>{0});
        EXPECT_EQ(env.presenter.last()->icon, modMessageManager::Icon::Information);
        EXPECT_EQ(env.presenter.last()->text,
                  QStringLiteral("ลบไม่ได้: การเติมเวลานี้ส่งไปให้การให้บริการบนเครื่องลูกข่าย PC-07 ซึ่งยังไม่จบ "
                                 "และเครื่องลูกข่ายนั้นยังเชื่อมต่ออยู่ จึงอาจกำลังใช้เวลาที่ขายนี้อยู่ "
                                 "ลบได้เมื่อการให้บริการนั้นจบแล้ว หรือเมื่อเครื่องลูกข่ายนั้นไม่ได้เชื่อมต่อแล้ว"));
        EXPECT_EQ(count(QStringLiteral("journ_income")), 1);
    }

    const struct {
        const char* what;
        QVariant workstation;
        QString named;
    } left[] = {{"named", QStringLiteral("PC-07"), QStringLiteral("PC-07")}, {"no name", QVariant(), QStringLiteral("10.0.0.7")}};
    for (const auto& c : left) {
        SCOPED_TRACE(c.what);
        handedTo(c.workstation);
        env.presenter.boxes.clear();
        env.presenter.answer(modMessageManager::kNo);
        d.cmdDeleteRecharge->click();
        EXPECT_EQ(env.presenter.numbers(), QList<qint32>{94});
        EXPECT_EQ(env.presenter.last()->icon, modMessageManager::Icon::Question);
        EXPECT_EQ(env.presenter.last()->defaultButton, 2);
        EXPECT_TRUE(env.presenter.last()->text.startsWith(
            QStringLiteral("การเติมเวลานี้ส่งไปให้การให้บริการบนเครื่องลูกข่าย %1 ซึ่งหลุดการเชื่อมต่อไป").arg(c.named)));
        EXPECT_EQ(count(QStringLiteral("journ_income")), 1);
    }
    env.presenter.boxes.clear();
    env.presenter.answer(modMessageManager::kYes);
    env.presenter.answer(modMessageManager::kYes);
    d.cmdDeleteRecharge->click();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{94, 56}));
    EXPECT_EQ(count(QStringLiteral("journ_income")), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM cards")).toDouble(), kHour);
}
