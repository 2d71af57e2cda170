// The tariff page: the grid and its orders, the selection into the edit
// fields, the unlimited and price rules, Add, Modify and Delete with the
// close-up of the references, and the selection kept on the tariff's id.
#include "setup_fixture.h"

#include "core/messages.h"
#include "core/resources.h"
#include "database/db_main.h"
#include "setup/tariff_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

namespace {
// Passes every box on to the test's presenter, noting whether a transaction
// was open while it showed.
class TransactionWatch final : public modMessageManager::Presenter {
public:
    // Installs this watcher as the message presenter for its lifetime; the destructor puts the
    // wrapped presenter back, so a watch must not outlive the presenter it was given.
    explicit TransactionWatch(modMessageManager::Presenter& next) : next_(next) { modMessageManager::setPresenter(this); }
    ~TransactionWatch() override { modMessageManager::setPresenter(&next_); }
    // Forwards every box unchanged and returns the wrapped presenter's answer. The flag is only
    // ever ORed, so one box shown inside a transaction keeps it true for the rest of the watch.
    qint16 show(const modMessageManager::MessageBoxSpec& box) override {
        openDuringABox = openDuringABox || dbMain.inTransaction();
        return next_.show(box);
    }
    bool openDuringABox = false;

private:
    modMessageManager::Presenter& next_;
};

using modMessageManager::kNo;
using modMessageManager::kYes;

// Dereferences the first TariffEditor child without a check, so it may only be called on a dialog
// that holds one.
TariffEditor& tariffEditorOf(frmOptions& dialog) { return *dialog.findChild<TariffEditor*>(); }
}  // namespace

TEST_F(SetupTest, AnEmptyTableShowsADisabledBlankGridUntilTheFirstAdd) {
    auto dialog = openOptions(5);
    QTableWidget* grid = dialog->fxgRecharges;
    // With no tariffs, the grid is a blank, disabled block of 21 rows rather than zero rows.
    EXPECT_EQ(grid->rowCount(), 21);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(column(grid, 0).join(QString()), QString());

    dialog->txtRechargeCaption->setText(QStringLiteral("One hour"));
    dialog->dtpRechargeTime->setTime(QTime(1, 0));
    // An empty price is written as 0 and shown back in the field after Add.
    dialog->txtRechargePrice->clear();
    dialog->chkRechargeCrd->setChecked(true);
    dialog->chkRechargePostSs->setChecked(true);
    dialog->cmdRechargeAdd->click();
    EXPECT_EQ(dialog->txtRechargePrice->text(), QStringLiteral("0"));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("01:00:00"));
    // The validity column joins the count with a resource word, here "1 " plus resource 10997.
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("1 ") + res(10997));
    EXPECT_EQ(grid->item(0, 3)->text(), res(10991) + u' ' + res(10994));
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("One hour"));
    // A new tariff is no reference, even post-paid; the write marks nothing.
    EXPECT_EQ(usageOrders(), QStringLiteral("One hour=0"));
    // Adding writes straight to the table without marking the options changed, so Cancel asks
    // nothing and the row stays.
    EXPECT_FALSE(dialog->blnOptionsChanged);
    dialog->cmdCancel->click();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_TRUE(rsRecharges.hasRows());
}

TEST_F(SetupTest, SelectingARowLoadsTheFieldsFromItsTexts) {
    // The last argument is what usageOrders reports as the tariff's order; 60 shows as 01:00:00.
    tariff(QStringLiteral("Hour"), 60, 20, true, 1);
    RechargeRow unlimited;
    unlimited.caption = QStringLiteral("Day pass");
    unlimited.unlimitedPlay = true;
    unlimited.validity = 0;
    unlimited.validityType = 1;
    unlimited.typeClient = true;
    modFunctionsDB::funDBAddRecharge(unlimited);
    auto dialog = openOptions(5);
    QTableWidget* grid = dialog->fxgRecharges;
    ASSERT_EQ(grid->rowCount(), 2);  // by caption: "Day pass", "Hour"

    // clickRow counts rows from 1: row 2 is "Hour", at grid index 1.
    clickRow(grid, 2);
    EXPECT_EQ(dialog->dtpRechargeTime->time(), QTime(1, 0));
    EXPECT_FALSE(dialog->chkRechargeTimeUnlimited->isChecked());
    EXPECT_EQ(dialog->txtRechargeCaption->text(), QStringLiteral("Hour"));
    EXPECT_TRUE(dialog->chkRechargeCrd->isChecked());
    EXPECT_FALSE(dialog->chkRechargeCli->isChecked());
    // The post-paid box shows the row's flag, so Modify keeps it.
    EXPECT_TRUE(dialog->chkRechargePostSs->isVisible());
    EXPECT_TRUE(dialog->chkRechargePostSs->isChecked());
    EXPECT_EQ(dialog->cmbRechargeValidityType->currentData().toInt(), 2);
    // The selected row is marked by painting its cells with the palette's Highlight colour.
    EXPECT_EQ(grid->item(1, 0)->background().color(), grid->palette().color(QPalette::Highlight));

    // An unlimited row; a validity of 0 shows as 1 in the count field.
    clickRow(grid, 1);
    EXPECT_EQ(grid->item(0, 0)->text(), res(11000));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("0 ") + res(10996));
    EXPECT_TRUE(dialog->chkRechargeTimeUnlimited->isChecked());
    EXPECT_EQ(dialog->dtpRechargeTime->time(), QTime(0, 0));
    EXPECT_FALSE(dialog->dtpRechargeTime->isEnabled());
    EXPECT_FALSE(dialog->chkRechargePostSs->isEnabled());
    // A stored validity of 0 cannot show in the count box, which displays 1 instead.
    EXPECT_EQ(dialog->dtpRechargeValidity->value(), 1);
    EXPECT_TRUE(dialog->chkRechargeCli->isChecked());
    EXPECT_EQ(dialog->cmbRechargeValidityType->currentData().toInt(), 1);
    EXPECT_EQ(grid->item(1, 0)->background().color(), grid->palette().color(QPalette::Base));

    // The price takes the digits and the decimal separator of its cell.
    grid->item(1, 1)->setText(QStringLiteral("1 234.50 ฿"));
    clickRow(grid, 2);
    EXPECT_EQ(dialog->txtRechargePrice->text(), QStringLiteral("1234.50"));

    // Clearing the unlimited box enables the boxes without ticking them.
    dialog->chkRechargeTimeUnlimited->setChecked(true);
    EXPECT_FALSE(dialog->chkRechargePostSs->isChecked());
    dialog->chkRechargeTimeUnlimited->setChecked(false);
    EXPECT_TRUE(dialog->chkRechargePostSs->isEnabled());
    EXPECT_FALSE(dialog->chkRechargePostSs->isChecked());
}

TEST_F(SetupTest, TheHeaderPicksTheOrderForTheRunAndClearsTheSelection) {
    tariff(QStringLiteral("A"), 90, 10);
    tariff(QStringLiteral("B"), 30, 30);
    tariff(QStringLiteral("C"), 60, 20);
    auto dialog = openOptions(5);
    QTableWidget* grid = dialog->fxgRecharges;
    EXPECT_EQ(column(grid, 4), QStringList({"A", "B", "C"}));
    // The bold header marks the sort column, which starts as the caption column (4).
    EXPECT_TRUE(grid->horizontalHeaderItem(4)->font().bold());
    clickRow(grid, 1);
    // Column 0 sorts by time: B at 30, C at 60 and A at 90 give B, C, A. Any header double-click
    // resets the selection to 0 and clears the fields.
    emit grid->horizontalHeader()->sectionDoubleClicked(0);
    EXPECT_EQ(column(grid, 4), QStringList({"B", "C", "A"}));
    EXPECT_TRUE(grid->horizontalHeaderItem(0)->font().bold());
    EXPECT_FALSE(grid->horizontalHeaderItem(4)->font().bold());
    EXPECT_EQ(tariffEditorOf(*dialog).lngSelectedRecharge, 0);
    EXPECT_TRUE(dialog->txtRechargeCaption->text().isEmpty());
    // With nothing selected, Modify and Delete each show box 20 and do nothing else.
    dialog->cmdRechargeModify->click();
    dialog->cmdRechargeDelete->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({20, 20}));

    // Column 5 keeps the order but still clears the selection.
    clickRow(grid, 2);
    emit grid->horizontalHeader()->sectionDoubleClicked(5);
    EXPECT_EQ(column(grid, 4), QStringList({"B", "C", "A"}));
    EXPECT_EQ(tariffEditorOf(*dialog).lngSelectedRecharge, 0);
    // Column 1 sorts by price: A at 10, C at 20 and B at 30 give A, C, B. This order is kept for
    // the next dialog in the same run.
    emit grid->horizontalHeader()->sectionDoubleClicked(1);
    dialog.reset();
    // The order lives for the run.
    auto again = openOptions(5);
    EXPECT_EQ(column(again->fxgRecharges, 4), QStringList({"A", "C", "B"}));
    EXPECT_TRUE(again->fxgRecharges->horizontalHeaderItem(1)->font().bold());
}

TEST_F(SetupTest, ModifyAndDeleteStayOnTheSelectedTariffWhenTheGridReorders) {
    const qint32 b = tariff(QStringLiteral("B"), 30, 30);
    tariff(QStringLiteral("C"), 60, 20);
    auto dialog = openOptions(5);
    QTableWidget* grid = dialog->fxgRecharges;
    // Row 1 is B, because captions sort B before C.
    clickRow(grid, 1);  // B
    // Renamed past C, B moves to the second row; the selection follows it.
    dialog->txtRechargeCaption->setText(QStringLiteral("D"));
    // The queued Yes answers Modify's confirmation box (24).
    env.presenter.answer(kYes);
    dialog->cmdRechargeModify->click();
    EXPECT_EQ(column(grid, 4), QStringList({"C", "D"}));
    // The selection is tracked by the tariff's id. After the rename re-sorts the grid to C, D, the
    // row index follows B to row 2.
    EXPECT_EQ(tariffEditorOf(*dialog).lngSelectedRecharge, 2);
    EXPECT_EQ(tariffEditorOf(*dialog).selectedId(), b);
    EXPECT_EQ(grid->item(1, 0)->background().color(), grid->palette().color(QPalette::Highlight));
    EXPECT_EQ(grid->item(0, 0)->background().color(), grid->palette().color(QPalette::Base));
    dialog->txtRechargePrice->setText(QStringLiteral("35"));
    env.presenter.answer(kYes);
    dialog->cmdRechargeModify->click();
    EXPECT_FLOAT_EQ(modFunctionsDB::funDBSeekRecharge(b)->price, 35);
    // Only the selected tariff is rewritten; C keeps its price of 20.
    EXPECT_EQ(modFunctionsDB::funDBRecharges(1).first().price, 20);
    // Delete takes the same tariff, after its question; No changes nothing.
    env.presenter.answer(kNo);
    dialog->cmdRechargeDelete->click();
    EXPECT_EQ(grid->rowCount(), 2);
    env.presenter.answer(kYes);
    dialog->cmdRechargeDelete->click();
    EXPECT_EQ(column(grid, 4), QStringList({"C"}));
    EXPECT_EQ(tariffEditorOf(*dialog).lngSelectedRecharge, 0);
    // Each Modify asks with box 24 and each Delete with box 23. The refused Delete also asked.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({24, 24, 23, 23}));

    // The last tariff deleted: the empty grid, fields cleared.
    clickRow(grid, 1);
    env.presenter.answer(kYes);
    dialog->cmdRechargeDelete->click();
    // Deleting the last row returns to the blank, disabled 21-row grid.
    EXPECT_EQ(grid->rowCount(), 21);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_TRUE(dialog->txtRechargeCaption->text().isEmpty());
    EXPECT_FALSE(dialog->chkRechargeCrd->isChecked());
}

TEST_F(SetupTest, ATariffThatLeavesPostPaidLeavesTheReferencesWithoutGaps) {
    threeReferences();
    auto dialog = openOptions(5);
    QTableWidget* grid = dialog->fxgRecharges;
    // Modified with its post-paid box still ticked: the order stays.
    clickRow(grid, 2);
    env.presenter.answer(kYes);
    dialog->cmdRechargeModify->click();
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=2 C=3"));
    clickRow(grid, 1);
    // A leaves post-paid and drops to 0, and the others close up: B from 2 to 1, C from 3 to 2.
    dialog->chkRechargePostSs->setChecked(false);
    env.presenter.answer(kYes);
    dialog->cmdRechargeModify->click();
    EXPECT_EQ(usageOrders(), QStringLiteral("A=0 B=1 C=2"));
    clickRow(grid, 2);
    env.presenter.answer(kYes);
    // With A still listed first, row 2 is B. Deleting it moves C from 2 down to 1.
    dialog->cmdRechargeDelete->click();
    EXPECT_EQ(usageOrders(), QStringLiteral("A=0 C=1"));
}

TEST_F(SetupTest, AFailedWriteShowsTheErrorAfterTheOrderWasPutBack) {
    tariff(QStringLiteral("A"), 60, 20, true, 1);
    tariff(QStringLiteral("B"), 30, 12, true, 2);
    auto dialog = openOptions(5);
    // The trigger makes only the rename to "boom" fail, after the order change has been made in
    // the same write.
    dbMain.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF caption ON recharges "
                               "WHEN NEW.caption = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    clickRow(dialog->fxgRecharges, 1);
    dialog->chkRechargePostSs->setChecked(false);
    dialog->txtRechargeCaption->setText(QStringLiteral("boom"));
    env.presenter.answer(kYes);
    // Starting the watch after the setup records only the boxes shown by this Modify.
    TransactionWatch watch(env.presenter);
    const int before = env.presenter.boxes.size();
    dialog->cmdRechargeModify->click();
    // The confirmation comes first, then error box 44.
    ASSERT_EQ(env.presenter.numbers().mid(before), QList<qint32>({24, 44}));
    // No transaction was open when the error showed, and the orders are back at 1 and 2 even
    // though post-paid was cleared.
    EXPECT_FALSE(watch.openDuringABox);
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=2"));
    // A price that is no number writes nothing.
    dialog->txtRechargeCaption->setText(QStringLiteral("A"));
    dialog->txtRechargePrice->setText(QStringLiteral("abc"));
    env.presenter.answer(kYes);
    // A non-numeric price brings error 44 after Modify's confirmation. Add shows 44 without asking
    // first, and neither writes anything.
    dialog->cmdRechargeModify->click();
    dialog->cmdRechargeAdd->click();
    EXPECT_EQ(env.presenter.numbers().mid(before + 2), QList<qint32>({24, 44, 44}));
    EXPECT_EQ(usageOrders(), QStringLiteral("A=1 B=2"));
}

TEST_F(SetupTest, ThePriceBoxTakesOnlyANumberWhenLeft) {
    auto dialog = openOptions(5);
    // The window is made active so that the focus changes below produce focus events.
    QApplication::setActiveWindow(dialog.get());
    QLineEdit* price = dialog->txtRechargePrice;
    for (const auto& [typed, shown, boxes] : {std::tuple{"", "0", 0}, std::tuple{"abc", "abc", 1}, std::tuple{"12.5", "12.5", 0}}) {
        env.presenter.boxes.clear();
        price->setText(QLatin1String(typed));
        price->setFocus(Qt::TabFocusReason);
        // Focus events are delivered only when the event loop runs, so each move is followed by
        // processing.
        QApplication::processEvents();
        dialog->txtRechargeCaption->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // An empty price becomes "0" when the field is left, and a number stays as typed.
        EXPECT_EQ(price->text(), QLatin1String(shown));
        ASSERT_EQ(env.presenter.boxes.size(), boxes) << typed;
        if (boxes) {
            EXPECT_EQ(env.presenter.last()->number, 1);
            EXPECT_EQ(env.presenter.last()->text, res(10648));
            // For "abc", box 1 is shown with resource 10648. The focus returns to the price field
            // with the bad text selected, and the text is left as typed.
            EXPECT_TRUE(price->hasFocus());
            EXPECT_EQ(price->selectedText(), QStringLiteral("abc"));
        }
    }
}
