// The goods list and the counter sale: low-stock notices and cells, the
// selected article, the quantity box and its spinner, and the sale with its
// income row, event and stock written as one.
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/list_rows.h"
#include "core/statusbar.h"
#include "core/tab_order.h"
#include "database/db_main.h"
#include "platform/no_space.h"
#include "support/full_disk_box.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace catalogue;

class CounterSale : public CatalogueTest {
protected:
    void select(int row) {
        ui().fxgServices->setRow(row);
        emit ui().fxgServices->rowColChange();
    }
    void quantity(const QString& text) { ui().txtServicesControlsQuantity->setText(text); }
    QString notice(qint32 id) const {
        const auto n = colStatusBarMessages.item(QStringLiteral("SERV_") + QString::number(id));
        return n ? n->Text : QString();
    }
};

TEST_F(CounterSale, TheListShowsTheArticlesByNameWithTheirLowStock) {
    const qint32 tea = addArticle({"Tea", 10, 6, 1, 5});
    const qint32 coffee = addArticle({"coffee", 12.5, 5, 1, 5});
    const qint32 wifi = addArticle({"Wifi", 20, -3, 0, 5});
    const qint32 gone = 999;
    modFunctions::funStatusBarMessageAdd(QStringLiteral("left over"), 2, QStringLiteral("SERV_") + QString::number(tea));
    modFunctions::funStatusBarMessageAdd(QStringLiteral("deleted"), 2, QStringLiteral("SERV_") + QString::number(gone));
    modFunctions::subFillServices();

    ListGrid* g = ui().fxgServices;
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(rowTexts(g, 1), (QStringList{"coffee", "12.50", "5"}));
    EXPECT_EQ(rowTexts(g, 2), (QStringList{"Tea", "10.00", "6"}));
    EXPECT_EQ(rowTexts(g, 3), (QStringList{"Wifi", "20.00", "n/a"}));
    EXPECT_EQ(g->foreColor(1, 2), QColor(255, 0, 0));
    EXPECT_EQ(g->foreColor(2, 2), syscolor::windowText());
    EXPECT_EQ(g->backColor(0, 1), syscolor::highlight3D());
    EXPECT_EQ(colServices.item("1")->ID, coffee);
    EXPECT_EQ(notice(coffee), QStringLiteral("The coffee service is running low"));
    EXPECT_TRUE(notice(tea).isEmpty());
    EXPECT_TRUE(notice(wifi).isEmpty());
    EXPECT_EQ(notice(gone), QStringLiteral("deleted"));  // only articles read have their notice renewed
    EXPECT_FALSE(ui().udServicesControlsQuantity->isEnabled());

    dbMain.exec(QStringLiteral("DELETE FROM services"));
    modFunctions::subFillServices();
    EXPECT_EQ(g->rows(), 100);
    EXPECT_FALSE(g->isEnabled());
    EXPECT_TRUE(colServices.isEmpty());
    EXPECT_EQ(rowTexts(g, 1), (QStringList{"", "", ""}));
    EXPECT_FALSE(ui().cmdServicesCollect->isEnabled());
    EXPECT_EQ(notice(coffee), QStringLiteral("The coffee service is running low"));
}

TEST_F(CounterSale, TheQuantityBoxKeepsDigitsAndItsSpinnerInStep) {
    addArticle({"Coffee", 12.5, 10, 1, 2});
    modFunctions::subFillServices();
    quantity(QStringLiteral("4"));  // no article: nothing to sell
    EXPECT_FALSE(ui().cmdServicesCollect->isEnabled());

    select(1);
    EXPECT_EQ(ui().lblServSel[0]->text(), QStringLiteral(" Coffee"));
    EXPECT_EQ(ui().lblServSel[1]->text(), QStringLiteral(" 12.50 ฿"));
    EXPECT_EQ(ui().lblServSel[2]->text(), QStringLiteral(" 10"));
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("0"));
    EXPECT_TRUE(ui().udServicesControlsQuantity->isEnabled());
    EXPECT_EQ(ui().fxgServices->foreColor(1, 0), syscolor::highlightText());

    quantity(QStringLiteral("12a3"));
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("123"));
    EXPECT_EQ(ui().lblServSel[3]->text(), QStringLiteral(" 1 537.50 ฿"));
    EXPECT_TRUE(ui().cmdServicesCollect->isEnabled());
    EXPECT_TRUE(ui().mnuServicesCollect->isEnabled());
    quantity(QStringLiteral("-5"));
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("5"));
    EXPECT_EQ(ui().udServicesControlsQuantity->value(), 5);
    QTest::keyClick(ui().udServicesControlsQuantity, Qt::Key_Up);  // steps on from the number typed
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("6"));
    quantity(QString());
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("0"));
    EXPECT_FALSE(ui().cmdServicesCollect->isEnabled());

    // The spinner stops at 1000; the box takes more.
    ui().udServicesControlsQuantity->setValue(5000);
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("1000"));
    quantity(QStringLiteral("5000"));
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("5000"));
    // A number beyond 32 bits fails the total; the commands keep their state.
    quantity(QStringLiteral("99999999999"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(ui().cmdServicesCollect->isEnabled());
}

TEST_F(CounterSale, ASaleBooksTheIncomeItsEventAndTheStock) {
    const qint32 coffee = addArticle({"Coffee", 12.5, 4, 1, 2});
    const QString longName = QStringLiteral("Extra large iced caramel macchiato with whipped cream");
    addArticle({longName, 2, 10, 0, 2});
    modFunctions::subFillServices();
    select(1);
    quantity(QStringLiteral("3"));
    ui().cmdServicesCollect->click();

    EXPECT_EQ(value("SELECT Type FROM journ_income").toInt(), 3);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income").toDouble(), 37.5);
    EXPECT_EQ(value("SELECT Label FROM journ_income").toString(), QStringLiteral("Coffee x 3"));
    EXPECT_EQ(value("SELECT paid FROM journ_income").toInt(), -1);
    EXPECT_EQ(value("SELECT login FROM journ_income").toString(), QStringLiteral("op"));
    EXPECT_EQ(value("SELECT Type FROM events").toInt(), 30);
    EXPECT_EQ(value("SELECT Label FROM events").toString(), QStringLiteral("การจ่ายค่าบริการ: Coffee x 3"));
    EXPECT_EQ(value("SELECT income_id FROM events").toInt(), value("SELECT ID FROM journ_income").toInt());
    EXPECT_EQ(value("SELECT Stock FROM services WHERE ID = ?", coffee).toInt(), 1);
    EXPECT_EQ(ui().fxgServices->text(1, 2), QStringLiteral("1"));
    EXPECT_EQ(ui().lblServSel[2]->text(), QStringLiteral(" 1"));
    EXPECT_EQ(notice(coffee), QStringLiteral("The Coffee service is running low"));
    EXPECT_EQ(lngSelServiceIndex, 1);
    EXPECT_EQ(ui().txtServicesControlsQuantity->text(), QStringLiteral("0"));
    EXPECT_FALSE(ui().cmdServicesCollect->isEnabled());

    // More than the stock: it goes below zero; the notice stays as it was.
    colStatusBarMessages.item(QStringLiteral("SERV_") + QString::number(coffee))->Text = QStringLiteral("as shown");
    quantity(QStringLiteral("2"));
    ui().mnuServicesCollect->trigger();
    EXPECT_EQ(value("SELECT Stock FROM services WHERE ID = ?", coffee).toInt(), -1);
    EXPECT_EQ(notice(coffee), QStringLiteral("as shown"));

    // A stock not counted stays; the income label is cut, the event keeps it all.
    select(2);
    quantity(QStringLiteral("10"));
    ui().cmdServicesCollect->click();
    const QString label = longName + QStringLiteral(" x 10");
    EXPECT_EQ(value("SELECT Label FROM journ_income ORDER BY ID DESC").toString(), label.left(50));
    EXPECT_EQ(value("SELECT Label FROM events ORDER BY rowid DESC").toString(), QStringLiteral("การจ่ายค่าบริการ: ") + label);
    EXPECT_EQ(value("SELECT Stock FROM services WHERE Label = ?", longName).toInt(), 10);
    EXPECT_EQ(ui().lblServSel[2]->text(), QStringLiteral(" n/a"));
}

TEST_F(CounterSale, AFailedSaleLeavesNoIncomeNoEventAndNoStockChange) {
    addArticle({"Coffee", 12.5, 4, 1, 2});
    modFunctions::subFillServices();
    select(1);
    quantity(QStringLiteral("2"));
    dbMain.exec(QStringLiteral("ALTER TABLE services RENAME TO services_away"));
    ui().cmdServicesCollect->click();
    dbMain.exec(QStringLiteral("ALTER TABLE services_away RENAME TO services"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_EQ(count("journ_income"), 0);
    EXPECT_EQ(count("events"), 0);
    EXPECT_EQ(value("SELECT Stock FROM services").toInt(), 4);
    EXPECT_EQ(colServices.at(1)->Stock, 4);
}

// A list page's handler that fails for lack of room (a sale whose rows the
// full disk refused) gives back what it took and shows the full disk's box
// alone, not message 44 beside it; another failure is message 44 as ever.
TEST_F(CounterSale, AHandlerThatAFullDiskMakesFailShowsTheFullDiskBoxAlone) {
    FullDiskBox box;
    for (const bool noRoom : {true, false}) {
        SCOPED_TRACE(noRoom ? "no room" : "another failure");
        env.presenter.boxes.clear();
        bool restored = false;
        catalogue::handle(
            QStringLiteral("frmMain.cmdServicesCollect_ClickError"),
            [&] {
                if (noRoom) platform::noteNoSpace(env.dataFolder() + QStringLiteral("/rorizarur.mdb"));
                throw AppError(13, QStringLiteral("database or disk is full"), QStringLiteral("sqlite"));
            },
            [&] { restored = true; });
        QCoreApplication::processEvents();  // a box the note left waiting
        EXPECT_TRUE(restored);
        EXPECT_EQ(env.presenter.numbers(), noRoom ? QList<qint32>{1} : QList<qint32>{44});
    }
}

// The goods list painted its chosen article, filled the panel and enabled
// the sale, yet a screen reader found no row selected; entered by Tab it
// chose no row, though its first row was current, and Down then went on to
// the second. The pending cards' list alike. Each list's chosen row is the
// table's selected row, and Tab chooses the row the keyboard lands on.
TEST_F(CounterSale, TheGoodsAndPendingListsTellAReaderTheirChosenRowAndTabChoosesTheKeyboardsRow) {
    for (const char* label : {"Coffee", "Tea", "Wifi"}) addArticle({label, 10, 5, 0, 0});
    modFunctions::subFillServices();
    for (qint32 id : {700001, 700002, 700003}) addPending({id});
    modFunctions::subFillCardsPending();
    ui().fraCrdPending->show();
    taborder::install();  // Tab never moves within a table
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct List {
        ListGrid* grid;
        const qint32& chosen;
    };
    const List lists[] = {{ui().fxgServices, lngSelServiceIndex}, {ui().fxgCrdPending, lngSelPendingCardRow}};
    for (const List& list : lists) EXPECT_TRUE(readerSelectedRows(list.grid).isEmpty());
    for (const List& list : lists) {
        ListGrid* g = list.grid;
        SCOPED_TRACE(g->objectName().toStdString());
        ui().txtCrdFindNum->setFocus();
        ASSERT_TRUE(tabTo(window.get(), g));
        EXPECT_EQ(list.chosen, 1);
        EXPECT_EQ(readerSelectedRows(g), QList<int>{0});
        QTest::keyClick(g, Qt::Key_Down);
        EXPECT_EQ(list.chosen, 2);
        EXPECT_EQ(readerSelectedRows(g), QList<int>{1});
    }
    modFunctions::subFillServices();  // a refill chooses no article
    EXPECT_EQ(lngSelServiceIndex, 0);
    EXPECT_TRUE(readerSelectedRows(ui().fxgServices).isEmpty());
}
