// What the keyboard meets in the options dialog. The values shown as a label
// beside two arrows (the Workstations page's places, follow refresh and two
// warnings; the purges and list refreshes of the cards and members; the
// chart's hours): the keyboard sets them as the mouse does, and a screen
// reader says their name and value. The grids of the tariffs and the goods:
// Tab leaves them. The lists with a Delete: an entry chosen by the keys is
// chosen as a click chooses it.
#include "options_fixture.h"

#include "core/settings.h"
#include "core/up_down.h"
#include "database/db_main.h"
#include "support/tab_walk.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

TEST_F(OptionsTest, TheFourValuesOfTheWorkstationsPageTakeTheKeyboardAndSayTheirNameAndValue) {
    auto dialog = openDialog();
    dialog->tbsTabs->setCurrentIndex(1);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    struct Case {
        UpDown* value;
        const char* name;
        int least, most;
    };
    const Case cases[] = {{dialog->udNberWorkstations, "Workstation places", 1, 50},
                          {dialog->udFollowInterval, "Follow mode refresh", 1, 30},
                          {dialog->udMsg1CardMinutes, "First warning", 1, 10},
                          {dialog->udMsg2CardMinutes, "Second warning", 0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tabTo(dialog.get(), c.value));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(c.value);
        EXPECT_EQ(read->role(), QAccessible::SpinBox);
        EXPECT_EQ(read->text(QAccessible::Name), QLatin1String(c.name));
        ASSERT_TRUE(read->valueInterface());
        EXPECT_EQ(read->valueInterface()->minimumValue().toInt(), c.least);
        EXPECT_EQ(read->valueInterface()->maximumValue().toInt(), c.most);

        QTest::keyClick(c.value, Qt::Key_8);
        EXPECT_EQ(c.value->value(), 8);
        EXPECT_EQ(c.value->buddy()->text(), QStringLiteral("8"));
        EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("8"));
        QTest::keyClick(c.value, Qt::Key_Up);
        EXPECT_EQ(c.value->value(), 9);
        QTest::keyClick(c.value, Qt::Key_Down);
        QTest::keyClick(c.value, Qt::Key_Down);
        EXPECT_EQ(c.value->value(), 7);
        // Digits typed one after another make a number; one beyond the
        // maximum starts again at the digit, one below the minimum is the minimum.
        QTest::keyClicks(c.value, QString::number(c.most));
        EXPECT_EQ(c.value->value(), c.most);
        QTest::keyClick(c.value, Qt::Key_9);
        EXPECT_EQ(c.value->value(), 9);
        QTest::keyClick(c.value, Qt::Key_Up);  // a step ends the number typed
        QTest::keyClick(c.value, Qt::Key_0);
        EXPECT_EQ(c.value->value(), c.least);
        for (int i = 0; i < 60; ++i) QTest::keyClick(c.value, Qt::Key_Up);
        EXPECT_EQ(c.value->value(), c.most);
        for (int i = 0; i < 60; ++i) QTest::keyClick(c.value, Qt::Key_Down);
        EXPECT_EQ(c.value->value(), c.least);
    }
    // The interlock of the two warnings follows the keyboard as it follows
    // the arrows: the second raised to the first raises the first.
    dialog->udMsg1CardMinutes->setValue(5);
    dialog->udMsg2CardMinutes->setValue(4);
    ASSERT_TRUE(tabTo(dialog.get(), dialog->udMsg2CardMinutes));
    QTest::keyClick(dialog->udMsg2CardMinutes, Qt::Key_Up);
    EXPECT_EQ(dialog->udMsg2CardMinutes->value(), 5);
    EXPECT_EQ(dialog->udMsg1CardMinutes->value(), 6);
}

TEST_F(OptionsTest, EveryValueShownBesideArrowsTakesTheKeyboard) {
    auto dialog = openDialog();
    int values = 0;
    for (UpDown* u : dialog->findChildren<UpDown*>()) {
        if (!u->buddy()) continue;  // a text box's arrows: the box takes the keys
        SCOPED_TRACE(u->objectName().toStdString());
        ++values;
        EXPECT_TRUE(u->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(u);
        EXPECT_EQ(read->role(), QAccessible::SpinBox);
        EXPECT_FALSE(read->text(QAccessible::Name).isEmpty());
        u->setValue(u->minimum());
        QTest::keyClick(u, Qt::Key_Up);
        EXPECT_EQ(u->value(), std::min(u->maximum(), u->minimum() + u->singleStep()));
    }
    EXPECT_EQ(values, 10);  // four workstation values, four of the cards and members, two hours of the chart
}

// Tab went round the five cells of the tariff grid and never left it.
TEST_F(OptionsTest, TabLeavesTheGridsOfTheTariffsAndTheGoods) {
    dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price) VALUES ('One hour', 0.0416, 20)"));
    dbMain.run(QStringLiteral("INSERT INTO services (Label, Price) VALUES ('Cola', 1.5)"));
    auto dialog = openDialog();
    for (int page : {5, 6}) {
        SCOPED_TRACE(page);
        dialog->tbsTabs->setCurrentIndex(page - 1);
        QApplication::processEvents();
        QTableWidget* grid = page == 5 ? dialog->fxgRecharges : dialog->fxgServices;
        ASSERT_TRUE(grid->isEnabled() && grid->rowCount() > 0 && grid->columnCount() > 1);
        const TabWalk walk = walkByTab(dialog.get());
        EXPECT_TRUE(walk.stuck.isEmpty()) << walk.stuck.toStdString();
        EXPECT_TRUE(walk.cycle.contains(static_cast<QWidget*>(grid)));
        EXPECT_TRUE(walk.cycle.contains(static_cast<QWidget*>(dialog->cmdSave)));
    }
}

// The card types, the statistics times and the forbidden executables: an
// entry chosen with the arrow keys enables Delete as a click on it does, and
// Delete removes it. Only a click enabled it: the keyboard's entry stayed
// beyond its reach.
TEST_F(OptionsTest, AnEntryChosenByTheKeyboardEnablesItsDeleteAsAClickDoes) {
    arrCardTypes = {QStringLiteral("Gold")};
    arrStatsTimeIntervals = {QStringLiteral("0.375"), QStringLiteral("0.5")};
    arrForbiddenApps = {QStringLiteral("a.exe"), QStringLiteral("b.exe")};
    auto dialog = openDialog();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    struct Case {
        int page;
        QListWidget* list;
        QPushButton* remove;
        QString first;  // the entry Home chooses
        bool disabledFirst;  // Delete waits for a chosen entry (the forbidden names' asks for one)
    };
    const Case cases[] = {{4, dialog->lstCardTypes, dialog->cmdCrdTypeDelete, QStringLiteral("Gold"), true},
                          {7, dialog->lstStatsTimes, dialog->cmdStatsTimeDelete, QStringLiteral("09:00:00"), true},
                          {3, dialog->lstKilledApps, dialog->cmdForbidAppDelete, QStringLiteral("a.exe"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        dialog->tbsTabs->setCurrentIndex(c.page - 1);
        QApplication::processEvents();
        ASSERT_TRUE(tabTo(dialog.get(), c.list));
        EXPECT_EQ(c.remove->isEnabled(), !c.disabledFirst);
        const int entries = c.list->count();
        QTest::keyClick(c.list, Qt::Key_End);
        QTest::keyClick(c.list, Qt::Key_Home);
        ASSERT_TRUE(c.list->currentItem());
        EXPECT_EQ(c.list->currentItem()->text(), c.first);
        EXPECT_TRUE(c.remove->isEnabled());
        ASSERT_TRUE(tabTo(dialog.get(), c.remove));
        QTest::keyClick(c.remove, Qt::Key_Space);
        EXPECT_EQ(c.list->count(), entries - 1);
        EXPECT_TRUE(c.list->findItems(c.first, Qt::MatchExactly).isEmpty());
        EXPECT_FALSE(c.remove->isEnabled());
    }
    EXPECT_TRUE(env.presenter.numbers().isEmpty());
}
