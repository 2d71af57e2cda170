// The post-paid references on the service-mode page: the list, ticks,
// unticks and moves written at once (by mouse or keyboard), the pickers'
// bounds and the end-increment label.
#include "setup_fixture.h"

#include "core/settings.h"
#include "core/up_down.h"
#include "database/db_main.h"
#include "database/recharges_table.h"
#include "setup/postpaid_references.h"
#include "support/focus_notices.h"
#include "support/tab_walk.h"
#include "support/toggle_ways.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <functional>
#include <utility>

namespace {
QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QString());
    return out;
}
// A click on the entry (0-based), after making it current, as the mouse does.
void click(QListWidget* list, int row) {
    list->setCurrentRow(row);
    emit list->itemClicked(list->item(row));
}
void tick(QListWidget* list, int row, bool on) {
    list->setCurrentRow(row);
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    emit list->itemClicked(list->item(row));
    QApplication::processEvents();
}
}  // namespace

TEST_F(SetupTest, ReferencesComeFirstTickedThenTheOtherPostPaidTariffsByTime) {
    strMonetaryFormat = QStringLiteral("#0");
    strMonetarySymbol = QStringLiteral("B");
    tariff(QStringLiteral("A"), 60, 20, true, 2);
    tariff(QStringLiteral("B"), 30, 12, true, 1);
    tariff(QStringLiteral("C"), 90, 25, true, 0);
    tariff(QStringLiteral("D"), 15, 7, true, 0);
    tariff(QStringLiteral("E"), 5, 2, false, 3);  // not post-paid: never listed
    auto dialog = openOptions(3);
    EXPECT_EQ(entries(dialog->lstPostpaidSsRecharges),
              QStringList({"00:30:00 = 12 B [x]", "01:00:00 = 20 B [x]", "00:15:00 = 7 B", "01:30:00 = 25 B"}));
    EXPECT_EQ(dialog->lstPostpaidSsRecharges->currentRow(), -1);
    EXPECT_FALSE(dialog->udPostpaidSsRecharges->isEnabled());
}

TEST_F(SetupTest, TicksAndUnticksAreWrittenAtOnceAndTheListIsRefilledInOrder) {
    threeReferences();
    tariff(QStringLiteral("D"), 90, 25, true, 0);
    tariff(QStringLiteral("E"), 45, 15, true, 0);
    auto dialog = openOptions(3);
    QListWidget* list = dialog->lstPostpaidSsRecharges;
    dialog->blnOptionsChanged = false;
    // A fourth reference joins the end.
    tick(list, 4, true);  // D (01:30:00)
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=2 C=3 D=4 E=0"));
    EXPECT_EQ(list->item(3)->checkState(), Qt::Checked);
    EXPECT_TRUE(list->item(3)->text().startsWith(QStringLiteral("01:30:00")));
    EXPECT_EQ(list->currentRow(), 3);
    // The second unticked: the ones behind it move up, it goes among the others.
    tick(list, 1, false);
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=0 C=2 D=3 E=0"));
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text().left(8);
    EXPECT_EQ(texts, QStringList({"01:00:00", "00:15:00", "01:30:00", "00:30:00", "00:45:00"}));
    // A tick changed without a click is refilled all the same.
    list->setCurrentRow(-1);
    list->item(4)->setCheckState(Qt::Checked);
    QApplication::processEvents();
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=0 C=2 D=3 E=4"));
    EXPECT_EQ(list->item(3)->text().left(8), QStringLiteral("00:45:00"));
    // No tick marks the options changed.
    EXPECT_FALSE(dialog->blnOptionsChanged);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(SetupTest, TheSpinnerSwapsNeighbouringReferencesOnly) {
    threeReferences();
    tariff(QStringLiteral("D"), 90, 25, true, 4);
    tariff(QStringLiteral("E"), 45, 15, true, 0);
    auto dialog = openOptions(3);
    QListWidget* list = dialog->lstPostpaidSsRecharges;
    UpDown* spinner = dialog->udPostpaidSsRecharges;
    click(list, 2);
    EXPECT_TRUE(spinner->isEnabled());
    EXPECT_EQ(spinner->value(), -3);
    EXPECT_EQ(spinner->minimum(), -4);
    spinner->stepUp();
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=3 C=2 D=4 E=0"));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->currentItem()->text().startsWith(QStringLiteral("00:15:00")));
    // The first cannot go up, the last cannot go down.
    click(list, 0);
    spinner->stepUp();
    click(list, 3);
    spinner->stepDown();
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=3 C=2 D=4 E=0"));
    // An unticked entry moves nothing, whatever enabled the spinner.
    click(list, 4);
    EXPECT_FALSE(spinner->isEnabled());
    spinner->setValue(-4);
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=3 C=2 D=4 E=0"));
}

TEST_F(SetupTest, ANarrowerSpinnerAfterAnUntickMovesNoReference) {
    threeReferences();
    auto dialog = openOptions(3);
    QListWidget* list = dialog->lstPostpaidSsRecharges;
    click(list, 2);  // C, the spinner at -3
    tick(list, 1, false);
    dbMain.exec(QStringLiteral("CREATE TEMP TABLE writes (n); CREATE TEMP TRIGGER counted AFTER UPDATE OF usage_order "
                               "ON recharges BEGIN INSERT INTO writes VALUES (1); END"));
    // Two references left: the spinner's range shrinks to -2 for A's click,
    // which is no move of A.
    click(list, 0);
    EXPECT_EQ(dialog->udPostpaidSsRecharges->value(), -1);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM writes")).toInt(), 0);
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=0 C=2"));
}

TEST_F(SetupTest, TheReferencesBoundTheBaseIncrementAndTheMinimumBilledTime) {
    dblPostPaidBaseTimeIncrement = 20.0 / 1440;
    dblPostPaidMinBilledTime = 45.0 / 1440;
    tariff(QStringLiteral("A"), 30, 10, true, 1);
    tariff(QStringLiteral("B"), 60, 20, true, 2);
    tariff(QStringLiteral("C"), 15, 5, true, 3);
    auto dialog = openOptions(3);
    QTimeEdit* base = dialog->dtpPostpaidSsBaseIncr;
    QTimeEdit* minimum = dialog->dtpPostpaidSsMinTime;
    EXPECT_EQ(base->time(), QTime(0, 15));
    EXPECT_EQ(minimum->time(), QTime(0, 30));
    // Bounding the stored values is no edit of the operator's.
    EXPECT_FALSE(dialog->blnOptionsChanged);
    base->setTime(QTime(0, 40));
    EXPECT_EQ(base->time(), QTime(0, 15));
    minimum->setTime(QTime(0, 10));
    EXPECT_EQ(minimum->time(), QTime(0, 15));
    minimum->setTime(QTime(0, 50));
    EXPECT_EQ(minimum->time(), QTime(0, 30));
    base->setTime(QTime(0, 5));
    minimum->setTime(QTime(0, 6));
    base->setTime(QTime(0, 10));
    EXPECT_EQ(minimum->time(), QTime(0, 10));

    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(SetupTest, WithoutAReferenceTheBillingStepsAreLeftAlone) {
    dblPostPaidBaseTimeIncrement = 5.0 / 1440;
    dblPostPaidMinBilledTime = 10.0 / 1440;
    tariff(QStringLiteral("A"), 60, 20, true, 0);
    auto dialog = openOptions(3);
    QTimeEdit* base = dialog->dtpPostpaidSsBaseIncr;
    QTimeEdit* minimum = dialog->dtpPostpaidSsMinTime;
    // Shown, left and shown again: the stored steps, and nothing edited.
    dialog->tbsTabs->setCurrentIndex(0);
    dialog->tbsTabs->setCurrentIndex(2);
    click(dialog->lstPostpaidSsRecharges, 0);
    EXPECT_EQ(base->time(), QTime(0, 5));
    EXPECT_EQ(minimum->time(), QTime(0, 10));
    EXPECT_FALSE(dialog->blnOptionsChanged);
    dialog->cmdCancel->click();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_FALSE(dialog->isVisible());

    // No reference bounds what the operator sets; the base still lifts the
    // minimum, and Save stores both as shown.
    auto again = openOptions(3);
    again->dtpPostpaidSsMinTime->setTime(QTime(0, 45));
    again->dtpPostpaidSsBaseIncr->setTime(QTime(1, 0));
    EXPECT_EQ(again->dtpPostpaidSsBaseIncr->time(), QTime(1, 0));
    EXPECT_EQ(again->dtpPostpaidSsMinTime->time(), QTime(1, 0));
    again->dtpPostpaidSsBaseIncr->setTime(QTime(0, 0, 1));
    again->cmdSave->click();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_DOUBLE_EQ(dblPostPaidBaseTimeIncrement * 86400, 1);
    EXPECT_DOUBLE_EQ(dblPostPaidMinBilledTime * 86400, 3600);
}

TEST_F(SetupTest, TheEndIncrementLabelPricesAStepAtTheLongestTariffsRate) {
    strMonetaryFormat = QStringLiteral("#0.00");
    strMonetarySymbol = QStringLiteral("B");
    dblPostPaidEndTimeIncrement = 15.0 / 1440;
    tariff(QStringLiteral("A"), 30, 12, true, 1);
    tariff(QStringLiteral("B"), 60, 20, true, 0);
    auto dialog = openOptions(3);
    // A screen reader says the label's text as the box's name: it said the
    // text the dialog's localisation set, "Beyond , is billed every".
    const auto spoken = [&] { return QAccessible::queryAccessibleInterface(dialog->dtpPostpaidSsEndIncr)->text(QAccessible::Name); };
    EXPECT_EQ(dialog->lbl[89]->text(), QStringLiteral("Beyond 1h, 5.00 B is billed every"));
    EXPECT_EQ(spoken(), QStringLiteral("Beyond 1h, 5.00 B is billed every"));
    dialog->dtpPostpaidSsEndIncr->setTime(QTime(0, 30));
    EXPECT_EQ(dialog->lbl[89]->text(), QStringLiteral("Beyond 1h, 10.00 B is billed every"));
    EXPECT_EQ(spoken(), QStringLiteral("Beyond 1h, 10.00 B is billed every"));
}

// Without a post-paid tariff the label before the end increment names none
// ("Beyond ,  is billed every", as designed): the box says its tip, never a
// sentence with empty insertions, whether or not its page was shown.
TEST_F(SetupTest, WithoutAPostPaidTariffTheEndIncrementSaysItsTip) {
    tariff(QStringLiteral("A"), 60, 20, false, 0);
    for (int page : {1, 3}) {
        SCOPED_TRACE(page);
        auto dialog = openOptions(page);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog->dtpPostpaidSsEndIncr)->text(QAccessible::Name).toStdString(),
                  "Billing data for sessions lasting longer than the largest recharge time (the last recharge ratio is used)");
    }
}

// The keyboard chooses a reference and moves it as the mouse does. An entry
// chosen with the arrow keys left the spinner as it was (only a click or
// Space set it up for the entry), and its arrows never took the focus: no
// key could reorder the references.
TEST_F(SetupTest, TheKeyboardChoosesAReferenceAndMovesItAsTheMouseDoes) {
    threeReferences();
    tariff(QStringLiteral("D"), 90, 25, true, 0);
    auto dialog = openOptions(3);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->optPostpaidSsMode[2]->click();  // billing by elapsed time: the references show
    QListWidget* list = dialog->lstPostpaidSsRecharges;
    UpDown* spinner = dialog->udPostpaidSsRecharges;
    QToolButton* up = spinner->upButton();
    QToolButton* down = spinner->downButton();
    const auto spoken = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(spoken(up), QStringLiteral("Reference recharges up"));
    EXPECT_EQ(spoken(down), QStringLiteral("Reference recharges down"));

    ASSERT_TRUE(tabTo(dialog.get(), list));
    QTest::keyClick(list, Qt::Key_End);  // D, no reference: nothing to move
    EXPECT_FALSE(spinner->isEnabled());
    QTest::keyClick(list, Qt::Key_Up);  // C, the third reference
    EXPECT_TRUE(spinner->isEnabled());
    EXPECT_EQ(spinner->value(), -3);
    EXPECT_EQ(spinner->minimum(), -3);
    expectTabWalksInReadingOrder(dialog.get());

    ASSERT_TRUE(tabTo(dialog.get(), up));
    QTest::keyClick(up, Qt::Key_Space);
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=3 C=2 D=0"));
    QTest::keyClick(up, Qt::Key_Space);
    EXPECT_EQ(usageOrders(), QStringLiteral("A=2 B=3 C=1 D=0"));
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(up, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), down);
    QTest::keyClick(down, Qt::Key_Space);
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=3 C=2 D=0"));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->currentItem()->text().startsWith(QStringLiteral("00:15:00")));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

// Whatever a click on an entry's box ticks (the reference written at once,
// the list refilled in order), Space and a screen reader's Toggle and Press
// tick; and each entry tells a reader whether it is a reference. A reader's
// Toggle only selected the entry, which said nothing of its box.
TEST_F(SetupTest, EveryEntryTicksByEveryWayAsByAClickAndSaysWhetherItIsAReference) {
    const QList<std::pair<qint32, qint16>> stored{{tariff(QStringLiteral("A"), 60, 20, true, 1), 1},
                                                  {tariff(QStringLiteral("B"), 30, 12, true, 2), 2},
                                                  {tariff(QStringLiteral("C"), 15, 7, true, 3), 3},
                                                  {tariff(QStringLiteral("D"), 90, 25, true, 0), 0}};
    // What the way wrote, then the references as they were for the next way.
    const auto written = [&] {
        const QStringList seen{usageOrders()};
        for (const auto& [id, order] : stored) modFunctionsDB::funDBSetRechargeUsageOrder(id, order);
        postpaidState = PostpaidState{};
        return seen;
    };
    const auto build = [this] {
        std::unique_ptr<frmOptions> dialog = openOptions(3);
        dialog->optPostpaidSsMode[2]->click();  // billing by elapsed time: the references show
        QApplication::processEvents();
        return std::unique_ptr<QWidget>(dialog.release());
    };
    const QStringList faults = waysThatDifferFromAClick({build, written});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    auto dialog = openOptions(3);
    dialog->optPostpaidSsMode[2]->click();
    QListWidget* list = dialog->lstPostpaidSsRecharges;
    const auto entry = [&](int row) { return QAccessible::queryAccessibleInterface(list)->child(row); };
    EXPECT_TRUE(entry(0)->state().checkable && entry(0)->state().checked);
    EXPECT_TRUE(entry(3)->state().checkable && !entry(3)->state().checked);
    entry(3)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=2 C=3 D=4"));
    EXPECT_TRUE(entry(3)->state().checked);
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_TRUE(dialog->udPostpaidSsRecharges->isEnabled());  // the new reference chosen, as after a click
}

// Ticking an entry changes that entry, nothing else: a reader is told the
// entry's tick on an entry that stays, also where the order moves it, and
// every entry is the object it was, in its new place. Ticked while another
// entry was the current one, the list was emptied and filled again: the
// focus and the tick were told on entries already gone (five notices), then
// again on new ones.
TEST_F(SetupTest, TickingAnEntryChangesThatEntryAndNothingElse) {
    strMonetaryFormat = QStringLiteral("#0");
    strMonetarySymbol = QStringLiteral("B");
    tariff(QStringLiteral("A"), 30, 10, true, 1);
    tariff(QStringLiteral("B"), 45, 15, true, 0);
    tariff(QStringLiteral("C"), 60, 20, true, 0);
    // By a reader's Toggle, and by a click on the entry's box.
    const auto toggle = [](QListWidget* list, int row) {
        QAccessible::queryAccessibleInterface(list)->child(row)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
    };
    const auto clickBox = [](QListWidget* list, int row) {
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(list->model()->index(row, 0));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = list->item(row)->text();
        option.widget = list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center());
    };
    const std::pair<const char*, std::function<void(QListWidget*, int)>> ways[] = {{"reader's toggle", toggle},
                                                                                   {"click on the box", clickBox}};
    for (const auto& [way, tickRow] : ways) {
        SCOPED_TRACE(way);
        dbMain.run(QStringLiteral("UPDATE recharges SET usage_order = CASE caption WHEN 'A' THEN 1 ELSE 0 END"));
        postpaidState = PostpaidState{};
        auto dialog = openOptions(3);
        dialog->optPostpaidSsMode[2]->click();  // billing by elapsed time: the references show
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        QListWidget* list = dialog->lstPostpaidSsRecharges;
        ASSERT_TRUE(tabTo(dialog.get(), list));
        list->setCurrentRow(0);  // A, the reference
        QApplication::processEvents();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
        const auto ids = [&] {
            QList<QAccessible::Id> out;
            for (int r = 0; r < read->childCount(); ++r) out << QAccessible::uniqueId(read->child(r));
            return out;
        };
        const QList<QAccessible::Id> before = ids();

        // The focus and the ticks a reader was told, each on an entry that stays.
        HeardNotices heard(list);
        const auto told = [&heard] {
            QStringList said;
            for (const HeardNotices::Heard& h : heard.take()) {
                if (h.type != QAccessible::Focus && h.type != QAccessible::StateChanged) continue;
                said << h.said();
                EXPECT_TRUE(h.stays()) << h.said().toStdString() << ": told on an entry gone";
            }
            return said;
        };

        // B, next to the references: it stays where it is.
        tickRow(list, 1);
        QApplication::processEvents();
        EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=2 C=0"));
        EXPECT_EQ(entries(list), QStringList({"00:30:00 = 10 B [x]", "00:45:00 = 15 B [x]", "01:00:00 = 20 B"}));
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(told(), QStringList({"Focus: 00:45:00 = 15 B", "checked: 00:45:00 = 15 B"}));
        EXPECT_EQ(ids(), before);  // every entry is the one a reader knew

        // C, behind B and A once A is unticked: each moves to its place and
        // stays the entry a reader knows, the focus with the entry ticked.
        tickRow(list, 0);
        QApplication::processEvents();
        heard.take();
        tickRow(list, 2);
        QApplication::processEvents();
        EXPECT_EQ(usageOrders(), QStringLiteral("A=0 B=1 C=2"));
        EXPECT_EQ(entries(list), QStringList({"00:45:00 = 15 B [x]", "01:00:00 = 20 B [x]", "00:30:00 = 10 B"}));
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(ids(), (QList<QAccessible::Id>{before[1], before[2], before[0]}));
        EXPECT_EQ(told(), QStringList({"Focus: 01:00:00 = 20 B", "checked: 01:00:00 = 20 B"}));
    }
}
