// What a screen reader meets in the card and member dialogs: every control
// that takes input has a name, and no two controls of a view share one; and
// what the keyboard meets: Tab reaches every control once a round, in
// reading order, leaving every grid.
#include "dialogs_fixture.h"

#include "core/settings.h"
#include "dialogs/frm_card_history.h"
#include "dialogs/frm_card_mass_add.h"
#include "dialogs/frm_client_config.h"
#include "dialogs/frm_recharge.h"
#include "journals/flex_grid.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"
#include "support/toggle_ways.h"

#include <QAccessible>
#include <QHeaderView>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QPushButton>
#include <gtest/gtest.h>

class ReaderNames : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        addCardMemberAndTariff();
    }
};

TEST_F(ReaderNames, EveryControlOfTheRechargeAndBatchDialogsIsNamedOnce) {
    selectCardRecord(500001);
    {
        SCOPED_TRACE("recharge");
        frmRecharge d(window.get());
        d.subSetRechargeType(1);
        showAndActivate(d);
        expectEveryControlNamedOnce(&d);
        expectTabWalksInReadingOrder(&d);
        // The account's time and expiry and the chosen recharge's were
        // each read "เวลาที่มี:" and "วันหมดอายุ:".
        const QStringList twice = captionsSaidTwice(&d);
        EXPECT_TRUE(twice.isEmpty()) << twice.join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("batch cards");
        frmCardMassAdd d(window.get());
        showAndActivate(d);
        expectEveryControlNamedOnce(&d);
        expectTabWalksInReadingOrder(&d);
    }
}

TEST_F(ReaderNames, EveryControlOfTheMemberEditorIsNamedOnceInBothModes) {
    selectMemberRecord(QStringLiteral("ann"));
    for (bool modify : {false, true}) {
        SCOPED_TRACE(modify ? "modify" : "create");
        frmClientConfig d(window.get());
        d.subSetModify(modify);
        showAndActivate(d);
        expectEveryControlNamedOnce(&d);
        expectTabWalksInReadingOrder(&d);
    }
}

// The print button is a picture: its tip names the printer, and without one
// it stopped at "on". Its name says what it does.
TEST_F(ReaderNames, EveryControlOfTheHistoryWindowIsNamedOnceAndPrintSaysPrintWithOrWithoutAPrinter) {
    for (const QString& printer : {QString(), QStringLiteral("Office laser")}) {
        SCOPED_TRACE(printer.toStdString());
        strDefaultPrinterName = printer;
        for (qint32 type : {1, 2}) {
            if (type == 1) selectCardRecord(500001);
            else selectMemberRecord(QStringLiteral("ann"));
            frmCardHistory d(window.get());
            d.subSetHistoryType(type);
            showAndActivate(d);
            expectEveryControlNamedOnce(&d);
            expectTabWalksInReadingOrder(&d);
        expectTabWalksInReadingOrder(&d);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(d.cmdPrint)->text(QAccessible::Name), QStringLiteral("Print"));
        }
    }
    strDefaultPrinterName.clear();
}

// The recharge's and the batch's tariff grids and the history's recharges
// and pages painted the row they had chosen and acted on it (its details
// shown, the sale or the deletion enabled), yet a screen reader found no row
// selected. The row each has chosen is the table's selected row; a choice
// given up (the recharge's sort, the batch's "no recharge") leaves none.
TEST_F(ReaderNames, TheRowEachGridOfTheDialogsChoosesIsTheTablesSelection) {
    addTariff({QStringLiteral("Two hours"), 2.0 / 24, 45});
    addIncome(2, 25, 1.0 / 24, QStringLiteral("One hour"), 500001);
    addUrl(500001, {}, 46000, QStringLiteral("News"), QStringLiteral("https://example.org/"));
    selectCardRecord(500001);
    const auto click = [](FlexGrid* g, int row) {
        g->setFocus();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, g->rowViewportPosition(row - 1) + 2));
    };
    {
        SCOPED_TRACE("recharge");
        frmRecharge d(window.get());
        d.subSetRechargeType(1);
        showAndActivate(d);
        FlexGrid* g = d.fxgRecharges;
        EXPECT_TRUE(readerSelectedRows(g).isEmpty());
        click(g, 2);
        EXPECT_EQ(readerSelectedRows(g), QList<int>{1});
        QTest::keyClick(g, Qt::Key_Up);
        EXPECT_EQ(d.selectedRow(), 1);
        EXPECT_EQ(readerSelectedRows(g), QList<int>{0});
        QHeaderView* header = g->horizontalHeader();
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
        EXPECT_TRUE(readerSelectedRows(g).isEmpty());
    }
    {
        SCOPED_TRACE("batch cards");
        frmCardMassAdd d(window.get());
        showAndActivate(d);
        d.optRecharge->click();
        click(d.fxgRecharges, 2);
        EXPECT_EQ(readerSelectedRows(d.fxgRecharges), QList<int>{1});
        d.optNoRecharge->click();
        EXPECT_TRUE(readerSelectedRows(d.fxgRecharges).isEmpty());
    }
    {
        SCOPED_TRACE("history");
        frmCardHistory d(window.get());
        d.subSetHistoryType(1);
        showAndActivate(d);
        for (FlexGrid* g : {d.fxgRecharges, d.fxgURLs}) {
            SCOPED_TRACE(g->objectName().toStdString());
            ASSERT_GE(g->rows(), 2);
            g->setRow(1);
            EXPECT_EQ(readerSelectedRows(g), QList<int>{0});
        }
    }
}

// The history's padlock was named by its tip, "คลิกที่นี้เพื่อเปิดใช้งาน"
// (click here to enable), and read ticked while unlocked. It is named for
// what it is, "ปลดล็อค" (unlock), ticked exactly while unlocking is asked for
// or done; its tip says what a click does.
TEST_F(ReaderNames, TheHistorysPadlockSaysUnlockTickedExactlyWhileUnlocked) {
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    d.subSetHistoryType(1);
    showAndActivate(d);
    QAccessibleInterface* padlock = QAccessible::queryAccessibleInterface(d.chkLocked);
    for (bool ticked : {false, true, false}) {
        SCOPED_TRACE(ticked);
        if (ticked != d.chkLocked->isChecked()) d.chkLocked->click();
        EXPECT_EQ(padlock->text(QAccessible::Name), QStringLiteral("ปลดล็อค"));
        EXPECT_TRUE(padlock->state().checkable);
        EXPECT_EQ(bool(padlock->state().checked), ticked);
    }
}

// Whatever a click ticks or chooses in the card and member dialogs (the
// recharge and the member editor have nothing to tick), Space and a screen
// reader's Toggle do, with the same effects. The history's
// padlock unlocked on a click and on Space, but a reader's Toggle ticked it
// and unlocked nothing.
TEST_F(ReaderNames, EveryCheckBoxOptionAndPadlockReactsToTheKeysAndAReaderAsToAClick) {
    const auto shown = [this](auto* dialog) {
        showAndActivate(*dialog);
        return std::unique_ptr<QWidget>(dialog);
    };
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> windows[] = {
        {"batch cards", [&] { return shown(new frmCardMassAdd(window.get())); }},
        {"history", [&] {
             selectCardRecord(500001);
             auto* d = new frmCardHistory(window.get());
             d->subSetHistoryType(1);
             return shown(d);
         }}};
    for (const auto& [what, build] : windows) {
        SCOPED_TRACE(what);
        const QStringList faults = waysThatDifferFromAClick({build, boxesAsked(env.presenter)});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}
