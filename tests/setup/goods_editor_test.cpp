// The goods page: the grid with its low-stock cells, the button states, the
// stock boxes, Add, Modify and Delete with the refill of the main window's
// goods list, and the selection kept on the article's ID.
#include "setup_fixture.h"

#include "core/messages.h"
#include "core/resources.h"
#include "database/db_main.h"
#include "setup/goods_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace {
using modMessageManager::kNo;
using modMessageManager::kYes;

// Dereferences without a check: the dialog must contain a GoodsEditor.
GoodsEditor& goodsEditorOf(frmOptions& dialog) { return *dialog.findChild<GoodsEditor*>(); }

// "New Add AddCancel Delete Modify", each 1 when shown.
QString buttons(const frmOptions& d) {
    // isVisibleTo the parent is used instead of isVisible, so the result holds even while the
    // dialog is not shown on screen; "10000" means only New is visible.
    QString out;
    for (const QPushButton* b : {d.cmdServiceNew, d.cmdServiceAdd, d.cmdServiceAddCancel, d.cmdServiceDelete, d.cmdServiceModify})
        out += b->isVisibleTo(b->parentWidget()) ? u'1' : u'0';
    return out;
}
// Returns the article's Label, Price, Stock, stock_mode and stock_min_alert joined with '|', for
// example "Cola|0|0|0|0", or "gone" when no row has that ID.
QString stored(qint32 id) {
    const auto row = dbMain.query(QStringLiteral("SELECT Label, Price, Stock, stock_mode, stock_min_alert FROM services WHERE ID = ?"), id);
    if (row.isEmpty()) return QStringLiteral("gone");
    QStringList parts;
    for (int c = 0; c < 5; ++c) parts << row.value(0, c).toString();
    return parts.join(u'|');
}
}  // namespace

TEST_F(SetupTest, NewThenAddStoresAnArticleAndRefillsBothLists) {
    auto dialog = openOptions(6);
    QTableWidget* grid = dialog->fxgServices;
    // With no article stored, the grid still has 21 rows and stays disabled until something can be
    // chosen.
    EXPECT_EQ(grid->rowCount(), 21);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(buttons(*dialog), QStringLiteral("10000"));

    dialog->cmdServiceNew->click();
    // Entering a new article shows only Add and AddCancel, with stock mode 0, whose stock box is
    // read-only.
    EXPECT_EQ(buttons(*dialog), QStringLiteral("01100"));
    EXPECT_TRUE(dialog->optServiceStockMode[0]->isChecked());
    EXPECT_TRUE(dialog->txtServiceStock->isReadOnly());
    EXPECT_FALSE(dialog->txtServiceLabel->isReadOnly());
    // No label: message 47 and nothing written.
    dialog->cmdServiceAdd->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({47}));
    EXPECT_FALSE(rsServices.hasRows());

    dialog->txtServiceLabel->setText(QStringLiteral("Cola"));
    dialog->cmdServiceAdd->click();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(column(grid, 0), QStringList({"Cola"}));
    EXPECT_EQ(grid->item(0, 2)->text(), res(10332));
    EXPECT_EQ(grid->item(0, 3)->text(), res(10332));
    // The new article is written with price, stock, mode and alert all 0, and its stock and alert
    // cells show res(10332) instead of numbers, as for any article with stock mode 0.
    EXPECT_EQ(stored(goodsEditorOf(*dialog).articles().first().ID), QStringLiteral("Cola|0|0|0|0"));
    EXPECT_EQ(buttons(*dialog), QStringLiteral("10000"));
    EXPECT_EQ(dialog->lbl[1]->text(), res(10348));
    // Each stored change refills the main window's goods list once through the fillServices hook,
    // but does not mark the options as changed.
    EXPECT_EQ(calls, QStringList({"fillServices"}));
    EXPECT_FALSE(dialog->blnOptionsChanged);

    // A price with blanks between its digits, as thousands are written.
    dialog->cmdServiceNew->click();
    EXPECT_EQ(dialog->lbl[1]->text(), res(10357));
    dialog->txtServiceLabel->setText(QStringLiteral("Bike"));
    dialog->txtServicePrice->setText(QStringLiteral("1 234"));
    dialog->optServiceStockMode[1]->setChecked(true);
    // The stock equals the alert (3 ≤ 3) under managed stock, so the stock cell below turns red;
    // "1 234" is stored as 1234.
    dialog->txtServiceStock->setText(QStringLiteral("3"));
    dialog->txtServiceStockAlert->setText(QStringLiteral("3"));
    dialog->cmdServiceAdd->click();
    EXPECT_EQ(column(grid, 0), QStringList({"Bike", "Cola"}));
    EXPECT_EQ(stored(goodsEditorOf(*dialog).articles().first().ID), QStringLiteral("Bike|1234|3|1|3"));
    EXPECT_EQ(grid->item(0, 2)->foreground().color(), QColor(255, 0, 0));
}

TEST_F(SetupTest, LowStockIsRedOnlyForManagedStockAtOrBelowItsAlert) {
    // article takes label, price, stock mode, stock and alert; the grid sorts by label, so A, B
    // and C are rows 0, 1 and 2.
    article(QStringLiteral("A at alert"), 1, 1, 3, 3);
    article(QStringLiteral("B above"), 1, 1, 4, 3);
    article(QStringLiteral("C unmanaged"), 1, 0, 0, 3);
    auto dialog = openOptions(6);
    QTableWidget* grid = dialog->fxgServices;
    const QColor red(255, 0, 0), text = grid->palette().color(QPalette::Text);
    // Only A is red: it has mode 1 and 3 ≤ 3. B's 4 is above its alert, and C has mode 0, so its
    // alert does not matter.
    EXPECT_EQ(grid->item(0, 2)->foreground().color(), red);
    EXPECT_EQ(grid->item(1, 2)->foreground().color(), text);
    EXPECT_EQ(grid->item(2, 2)->foreground().color(), text);
    EXPECT_EQ(column(grid, 2), QStringList({"3", "4", res(10332)}));
    // The selected row is highlighted; moving on gives the red back.
    clickRow(grid, 1);
    EXPECT_EQ(grid->item(0, 2)->foreground().color(), grid->palette().color(QPalette::HighlightedText));
    clickRow(grid, 2);
    EXPECT_EQ(grid->item(0, 2)->foreground().color(), red);
}

TEST_F(SetupTest, SelectingAnArticleFillsTheBoxesAndTheStockChoiceRulesThem) {
    article(QStringLiteral("Cola"), 10, 0);
    article(QStringLiteral("Water"), 0.75f, 1, 12, 2);
    auto dialog = openOptions(6);
    clickRow(dialog->fxgServices, 1);
    EXPECT_EQ(dialog->txtServiceLabel->text(), QStringLiteral("Cola"));
    EXPECT_EQ(dialog->txtServicePrice->text(), QStringLiteral("10"));
    EXPECT_TRUE(dialog->optServiceStockMode[0]->isChecked());
    EXPECT_TRUE(dialog->txtServiceStock->text().isEmpty());
    EXPECT_TRUE(dialog->txtServiceStock->isReadOnly());
    // Label 55 follows the stock box: disabled while stock mode is 0, enabled once mode 1 is
    // chosen.
    EXPECT_FALSE(dialog->lbl[55]->isEnabled());
    // A chosen article shows New, Delete and Modify, but not Add or AddCancel.
    EXPECT_EQ(buttons(*dialog), QStringLiteral("10011"));
    dialog->optServiceStockMode[1]->setChecked(true);
    EXPECT_FALSE(dialog->txtServiceStock->isReadOnly());
    EXPECT_TRUE(dialog->lbl[55]->isEnabled());

    clickRow(dialog->fxgServices, 2);
    EXPECT_EQ(dialog->txtServiceStock->text(), QStringLiteral("12"));
    EXPECT_EQ(dialog->txtServiceStockAlert->text(), QStringLiteral("2"));
    // The stock boxes keep digits and a leading minus; "Yes" never leaves them empty.
    QLineEdit* stock = dialog->txtServiceStock;
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"1a2", "12"}, {"12-", "12"}, {"-5", "-5"}, {"4 2", "42"}};
    for (const auto& c : cases) {
        stock->clear();
        QTest::keyClicks(stock, QLatin1String(c.typed));
        EXPECT_EQ(stock->text(), QLatin1String(c.kept)) << c.typed;
    }
    stock->selectAll();
    QTest::keyClick(stock, Qt::Key_Backspace);
    // Erasing the whole text leaves "0" rather than an empty box.
    EXPECT_EQ(stock->text(), QStringLiteral("0"));
}

TEST_F(SetupTest, ModifyAndDeleteFollowTheArticleAcrossRefills) {
    const qint32 apple = article(QStringLiteral("Apple"), 1);
    const qint32 berry = article(QStringLiteral("Berry"), 2);
    auto dialog = openOptions(6);
    QTableWidget* grid = dialog->fxgServices;
    clickRow(grid, 1);
    // Renamed past Berry, Apple moves down; the selection goes with it.
    dialog->txtServiceLabel->setText(QStringLiteral("Cherry"));
    dialog->cmdServiceModify->click();
    EXPECT_EQ(column(grid, 0), QStringList({"Berry", "Cherry"}));
    // lngSelectedService is the 1-based grid row of the chosen article, 0 when none; after the
    // rename to Cherry it follows the same ID from row 1 to row 2.
    EXPECT_EQ(dialog->lngSelectedService, 2);
    dialog->txtServicePrice->setText(QStringLiteral("9"));
    dialog->cmdServiceModify->click();
    EXPECT_EQ(stored(apple), QStringLiteral("Cherry|9|0|0|0"));
    EXPECT_EQ(stored(berry), QStringLiteral("Berry|2|0|0|0"));
    // A box that is no number writes nothing.
    dialog->optServiceStockMode[1]->setChecked(true);
    dialog->txtServiceStock->setText(QStringLiteral("-"));
    dialog->cmdServiceModify->click();
    // A stock box holding only "-" is refused with message 44 before anything is written.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44}));
    EXPECT_EQ(stored(apple), QStringLiteral("Cherry|9|0|0|0"));

    env.presenter.answer(kNo);
    dialog->cmdServiceDelete->click();
    EXPECT_EQ(stored(apple), QStringLiteral("Cherry|9|0|0|0"));
    env.presenter.answer(kYes);
    dialog->cmdServiceDelete->click();
    EXPECT_EQ(stored(apple), QStringLiteral("gone"));
    EXPECT_EQ(column(grid, 0), QStringList({"Berry"}));
    EXPECT_EQ(buttons(*dialog), QStringLiteral("10000"));
    EXPECT_EQ(dialog->lngSelectedService, 0);
    // Only the two successful modifies and the confirmed delete refill the list; the refused
    // modify and the declined delete call no hook.
    EXPECT_EQ(calls, QStringList({"fillServices", "fillServices", "fillServices"}));
    // Delete asks for confirmation each time it is clicked (message 46), whether the answer is No
    // or Yes.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44, 46, 46}));
}

TEST_F(SetupTest, CancellingANewArticleGoesBackToBrowsing) {
    article(QStringLiteral("Cola"), 1);
    auto dialog = openOptions(6);
    dialog->cmdServiceNew->click();
    EXPECT_FALSE(dialog->fxgServices->isEnabled());
    dialog->txtServiceLabel->setText(QStringLiteral("Never"));
    // AddCancel throws away the typed label, re-enables the grid and writes nothing, so no refill
    // hook is called.
    dialog->cmdServiceAddCancel->click();
    EXPECT_TRUE(dialog->fxgServices->isEnabled());
    EXPECT_EQ(buttons(*dialog), QStringLiteral("10000"));
    EXPECT_TRUE(dialog->txtServiceLabel->text().isEmpty());
    EXPECT_TRUE(dialog->txtServiceLabel->isReadOnly());
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM services")).toInt(), 1);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SetupTest, APriceTypedWithTheLocalesThousandsIsStoredWhole) {
    auto dialog = openOptions(6);
    // The dialog is made the active window so that the focus changes below deliver focus-out
    // events, which is when the price box reads its text.
    QApplication::setActiveWindow(dialog.get());
    const struct {
        QLocale locale;
        const char* typed;
        const char* stored;  // "" when the box refuses the text
    } cases[] = {
        {QLocale(QLocale::Indonesian, QLocale::Indonesia), "5.000", "5000"},
        {QLocale(QLocale::German, QLocale::Germany), "1.234,5", "1234.5"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,500", "1500"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "5,5", ""},
    };
    for (const auto& c : cases) {
        // The price box reads the group separator of the default locale, so "5.000" is 5000 in
        // Indonesian; "5,5" has a US group separator in the wrong place and is refused with box 1.
        QLocale::setDefault(c.locale);
        env.presenter.boxes.clear();
        dialog->cmdServiceNew->click();
        // The label is set to the typed text so the stored price can be looked up by label below.
        dialog->txtServiceLabel->setText(QString::fromLatin1(c.typed));
        dialog->txtServicePrice->setFocus(Qt::TabFocusReason);
        dialog->txtServicePrice->setText(QString::fromLatin1(c.typed));
        dialog->txtServiceLabel->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (!*c.stored) {
            ASSERT_EQ(env.presenter.numbers(), QList<qint32>({1})) << c.typed;
            EXPECT_EQ(env.presenter.last()->text, res(10648));
            dialog->cmdServiceAddCancel->click();
            continue;
        }
        EXPECT_TRUE(env.presenter.boxes.isEmpty()) << c.typed;
        dialog->cmdServiceAdd->click();
        EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT Price FROM services WHERE Label = ?"), QString::fromLatin1(c.typed))
                      .toString(),
                  QLatin1String(c.stored));
    }
    // Resets the default locale so later tests read numbers the C way.
    QLocale::setDefault(QLocale::c());
}

TEST_F(SetupTest, TheGridStaysDisabledForTheWholeEntryOfANewArticle) {
    article(QStringLiteral("Cola"), 1);
    auto dialog = openOptions(6);
    QTableWidget* grid = dialog->fxgServices;
    dialog->cmdServiceNew->click();
    dialog->txtServiceLabel->setText(QStringLiteral("Tea"));
    // Other pages' enabling rules, and the lock taken and given back.
    const std::vector<std::function<void(frmOptions&)>> meanwhile = {
        [](frmOptions& d) { d.chkBackupDB->click(); },
        [](frmOptions& d) { d.chkCrdBonus->click(); },
        [](frmOptions& d) {
            d.chkLocked->click();
            d.chkLocked->click();
        },
    };
    for (size_t i = 0; i < meanwhile.size(); ++i) {
        meanwhile[i](*dialog);
        ASSERT_FALSE(dialog->isLocked());
        EXPECT_FALSE(grid->isEnabled()) << "after " << i;
    }
    // A click on the article's row loads nothing over the typed one.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    // The grid is disabled, so the click on Cola's row loads nothing, and the typed label and the
    // entry buttons stay as they were.
    EXPECT_EQ(dialog->txtServiceLabel->text(), QStringLiteral("Tea"));
    EXPECT_EQ(buttons(*dialog), QStringLiteral("01100"));
    dialog->cmdServiceAdd->click();
    EXPECT_EQ(column(grid, 0), QStringList({"Cola", "Tea"}));
    EXPECT_TRUE(grid->isEnabled());
}
