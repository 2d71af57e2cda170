// Pending cards: their grid, the number box with its type-ahead and keys,
// and the sale that turns a pending card into a card with its recharge, in
// one write.
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "core/clock.h"
#include "database/db_main.h"
#include "server/catalogue_lists.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace catalogue;

class PendingCards : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // A fixed clock makes the creation and expiry days written by a sale exact multiples of
        // `now`.
        appclock::setNow(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
        now = appclock::nowDay();
    }
    // Adds every pending card before one subFillCardsPending, so the grid is read once.
    void fill(std::initializer_list<Pending> cards) {
        for (const Pending& p : cards) addPending(p);
        modFunctions::subFillCardsPending();
    }
    // Types into the number box as the operator does.
    void type(const char* keys) {
        // Focus goes to the box first so each key passes through its own handling: the digit
        // filter, type-ahead and the row keys.
        ui().txtCrdPending->setFocus();
        QTest::keyClicks(ui().txtCrdPending, QLatin1String(keys));
    }
    double now = 0;
};

TEST_F(PendingCards, TheGridListsThemFromTheTableAndAnEmptyTableClearsIt) {
    // The fields used here are number, credit in days, price, validity count, validity unit,
    // description, type, comment and the unlimited flag. Card 300002 has the flag set, so its time
    // column shows the unlimited text instead of a duration.
    fill({{300001, 1.5 / 24, 25}, {300002, 0, 100, 1, 4, "year", "", "", true}, {300003}});
    ListGrid* g = ui().fxgCrdPending;
    // Three cards plus the title row give 4 rows. 1.5/24 of a day shows as "01:30:00", and a price
    // of 25 as "25.00 ฿".
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(rowTexts(g, 1), (QStringList{"300001", "01:30:00", "25.00 ฿"}));
    EXPECT_EQ(g->text(2, 1), QStringLiteral("ไม่จำกัดเวลา"));
    EXPECT_TRUE(g->isEnabled());
    EXPECT_EQ(g->toolTip(), QStringLiteral("รายการคูปอง Pending  (3 คูปอง)"));

    dbMain.exec(QStringLiteral("DELETE FROM cards_pending"));
    modFunctions::subFillCardsPending();
    // An empty table leaves the title row and four blank rows, 5 in all, with the grid disabled
    // and the tooltip counting 0.
    EXPECT_EQ(g->rows(), 5);
    EXPECT_FALSE(g->isEnabled());
    for (int r = 1; r < 5; ++r) EXPECT_EQ(rowTexts(g, r), (QStringList{"", "", ""})) << r;
    EXPECT_EQ(g->toolTip(), QStringLiteral("รายการคูปอง Pending  (0 คูปอง)"));
}

TEST_F(PendingCards, TypingANumberCompletesItAndTheSaleMakesTheCardWithItsRecharge) {
    fill({{123456}, {123999, 2.0 / 24, 40, 30, 1, "2 hours", "VIP", "gift"}, {555111}});
    addCard({100001});
    modFunctions::subFillCards(false);

    // "12" begins both 123456 and 123999. The upper row is chosen and the box completes to 123456,
    // with the untyped "3456" selected so the next key replaces it.
    type("12");
    EXPECT_EQ(lngSelPendingCardRow, 1);  // two numbers begin so: the upper one
    EXPECT_EQ(ui().txtCrdPending->text(), QStringLiteral("123456"));
    EXPECT_EQ(ui().txtCrdPending->selectedText(), QStringLiteral("3456"));
    // The "3" replaces the selection, giving "123", and the "9" makes "1239". Only 123999 begins
    // so, and it is row 2.
    type("39");
    EXPECT_EQ(lngSelPendingCardRow, 2);
    EXPECT_EQ(ui().fxgCrdPending->foreColor(2, 0), syscolor::highlightText());
    EXPECT_EQ(ui().fxgCrdPending->foreColor(1, 0), syscolor::windowText());
    EXPECT_TRUE(ui().cmdCrdPendingEnable->isEnabled());
    EXPECT_EQ(window->defaultButton, ui().cmdCrdPendingEnable);  // Enter sells

    ui().cmdCrdPendingEnable->click();
    // Message 88 shows the card before the sale: its number, 2/24 of a day written as "2h", and
    // the price 40.
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{88});
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("เลขคูปอง: 123999\r\nเวลาที่มี: 2h\r\nราคา: 40.00 ฿")));

    EXPECT_EQ(count("cards_pending", "WHERE ID = 123999"), 0);
    // One sale moves the card out of cards_pending and into cards. Its expiry is now + 30, from a
    // validity of 30 in unit 1.
    EXPECT_EQ(value("SELECT active FROM cards WHERE ID = 123999").toInt(), -1);
    EXPECT_DOUBLE_EQ(value("SELECT date_creation FROM cards WHERE ID = 123999").toDouble(), now);
    EXPECT_DOUBLE_EQ(value("SELECT time_credit FROM cards WHERE ID = 123999").toDouble(), 2.0 / 24);
    EXPECT_DOUBLE_EQ(value("SELECT date_expiry FROM cards WHERE ID = 123999").toDouble(), now + 30);
    EXPECT_EQ(value("SELECT type || '/' || comment FROM cards WHERE ID = 123999").toString(), QStringLiteral("VIP/gift"));
    EXPECT_EQ(value("SELECT Type FROM journ_income WHERE card_id = 123999").toInt(), 2);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE card_id = 123999").toDouble(), 40.0);
    EXPECT_EQ(value("SELECT Label FROM journ_income WHERE card_id = 123999").toString(),
              QStringLiteral("เพิ่มเวลา: 02:00:00 2 hours"));
    // The two events are read in insertion order: 21 first, then 20.
    EXPECT_EQ(value("SELECT group_concat(Type) FROM (SELECT Type FROM events WHERE card_id = 123999 ORDER BY rowid)").toString(),
              QStringLiteral("21,20"));

    // After the sale the grid has lost one row and the box and chosen row are cleared. The card
    // list selects the new card and the focus is back in the box for the next number.
    EXPECT_EQ(ui().fxgCrdPending->rows(), 3);
    EXPECT_TRUE(ui().txtCrdPending->text().isEmpty());
    EXPECT_FALSE(ui().cmdCrdPendingEnable->isEnabled());
    EXPECT_EQ(lngSelPendingCardRow, 0);
    ASSERT_GE(lngSelCardIndex, 1);
    EXPECT_EQ(colCards.at(lngSelCardIndex)->ID, 123999);
    EXPECT_EQ(window->layouts, 1);
    EXPECT_EQ(QApplication::focusWidget(), ui().txtCrdPending);
}

TEST_F(PendingCards, WhatTheCardHoldsDecidesWhetherAndHowItsRechargeIsBooked) {
    fill({{300001, 0, 20, 1, 1}, {300002, 0, 60, 2, 2, "week", "", "", true}, {300003, 30.0 / 24, 90, 3, 3}});
    // setRow alone chooses nothing, so rowColChange is emitted as a user's move would emit it.
    const auto sell = [&](int row) {
        ui().fxgCrdPending->setRow(row);
        emit ui().fxgCrdPending->rowColChange();
        ui().cmdCrdPendingEnable->click();
    };
    // Each sale removes its row, so the next card to sell is always back on row 1.
    sell(1);  // no credit, not unlimited: a card without a recharge
    EXPECT_EQ(count("cards", "WHERE ID = 300001"), 1);
    // With no credit and no unlimited flag, no income row is booked, and the expiry stays null
    // although a validity was given.
    EXPECT_EQ(count("journ_income"), 0);
    EXPECT_TRUE(value("SELECT date_expiry FROM cards WHERE ID = 300001").isNull());

    sell(1);  // unlimited without credit: a recharge of time 0 at its price
    EXPECT_DOUBLE_EQ(value("SELECT Time FROM journ_income WHERE card_id = 300002").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE card_id = 300002").toDouble(), 60.0);
    EXPECT_EQ(value("SELECT unlimited_play FROM cards WHERE ID = 300002").toInt(), -1);
    // Two of unit 2 give now + 14, where 3 of unit 3 below give now + 90.
    EXPECT_DOUBLE_EQ(value("SELECT date_expiry FROM cards WHERE ID = 300002").toDouble(), now + 14);

    // 30/24 of a day is shown as "30h", not turned into days.
    sell(1);  // 30 hours: the confirmation shows them all, in hours
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("เวลาที่มี: 30h")));
    EXPECT_DOUBLE_EQ(value("SELECT date_expiry FROM cards WHERE ID = 300003").toDouble(), now + 90);
}

TEST_F(PendingCards, AFailedSaleWritesNothingAndAnUnknownValidityUnitSellsNothing) {
    // 300001 has validity unit 7. 300002 collides with a card added before the sale.
    fill({{300001, 1.0 / 24, 20, 1, 7}, {300002}});
    addCard({300002});  // the number is taken already
    for (int row : {1, 2}) {
        ui().fxgCrdPending->setRow(row);
        emit ui().fxgCrdPending->rowColChange();
        ui().cmdCrdPendingEnable->click();
    }
    // Each row gives 88 then 44. Nothing is written for either: both pending cards stay, the one
    // existing card is the only card, and the journal and events stay empty.
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{88, 44, 88, 44}));
    EXPECT_EQ(count("cards_pending"), 2);
    EXPECT_EQ(count("cards"), 1);
    EXPECT_EQ(count("journ_income"), 0);
    EXPECT_EQ(count("events"), 0);
}

TEST_F(PendingCards, TheBoxTakesDigitsOnlyAndItsKeysMoveThroughTheGrid) {
    // Numbers 200000, 200003, … 200087 fill rows 1 to 30.
    for (int i = 0; i < 30; ++i) addPending({200000 + i * 3});
    modFunctions::subFillCardsPending();
    ListGrid* g = ui().fxgCrdPending;

    // The letters, the space and the dot are dropped, leaving "200009", which is 200000 + 3×3, row
    // 4.
    type("2a00 0.09");
    EXPECT_EQ(ui().txtCrdPending->text(), QStringLiteral("200009"));
    EXPECT_EQ(lngSelPendingCardRow, 4);
    // The "5" makes "2000095", which begins no number, so the choice is cleared and row 4 goes
    // back to the window text colour.
    type("5");  // begins no number
    EXPECT_FALSE(ui().cmdCrdPendingEnable->isEnabled());
    EXPECT_EQ(lngSelPendingCardRow, 0);
    EXPECT_EQ(g->foreColor(4, 0), syscolor::windowText());

    // Editing keys keep working: select all, then a digit replaces the text.
    QTest::keyClick(ui().txtCrdPending, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ui().txtCrdPending->selectedText(), ui().txtCrdPending->text());
    // "20000" begins every number, and the upper one, row 1, is chosen.
    type("20000");
    ASSERT_EQ(lngSelPendingCardRow, 1);
    QTest::keyClick(ui().txtCrdPending, Qt::Key_Up);  // on the first row: nothing
    EXPECT_EQ(lngSelPendingCardRow, 1);
    // Down moves to row 2 and puts its number in the box, all selected.
    QTest::keyClick(ui().txtCrdPending, Qt::Key_Down);
    EXPECT_EQ(lngSelPendingCardRow, 2);
    EXPECT_EQ(ui().txtCrdPending->text(), QStringLiteral("200003"));
    EXPECT_EQ(ui().txtCrdPending->selectedText(), QStringLiteral("200003"));
    // Twenty pages from row 2 would pass the end; the row stops at 30, the last.
    for (int i = 0; i < 20; ++i) QTest::keyClick(ui().txtCrdPending, Qt::Key_PageDown);
    EXPECT_EQ(lngSelPendingCardRow, 30);  // near the end a page lands on the last row

    // Leaving the box gives Enter back to the card find.
    ui().txtCrdFindNum->setFocus();
    EXPECT_EQ(window->defaultButton, ui().cmdCrdFind);
}
