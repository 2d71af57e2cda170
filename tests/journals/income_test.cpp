// The income journal tab: start states, periods, type and operator filters,
// the journal lines and their totals.
#include "core/constants.h"
#include "core/settings.h"
#include "core/twips.h"
#include "database/db_main.h"
#include "journals/flex_grid.h"
#include "journals/periods.h"
#include "journals_fixture.h"
#include "core/user.h"
#include "platform/sqlite_transaction.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using journals::periodDays;

TEST(Periods, EveryOptionAsOfTheDay) {
    struct Case {
        int option;
        QDate today, first, last;
    };
    const QDate pickStart(2024, 2, 10), pickEnd(2024, 2, 1);
    const Case cases[] = {
        {0, QDate(2024, 3, 20), QDate(2024, 3, 14), QDate(2024, 3, 20)},
        {1, QDate(2024, 3, 17), QDate(2024, 3, 11), QDate(2024, 3, 17)},  // a Sunday: this week
        {1, QDate(2024, 3, 18), QDate(2024, 3, 11), QDate(2024, 3, 17)},  // a Monday: last week
        {2, QDate(2024, 3, 20), QDate(2024, 2, 20), QDate(2024, 3, 20)},
        {3, QDate(2024, 1, 15), QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {3, QDate(2024, 3, 31), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {4, QDate(2024, 12, 31), QDate(2024, 1, 2), QDate(2024, 12, 31)},
        {5, QDate(2024, 3, 20), QDate(2024, 1, 1), QDate(2024, 3, 20)},
        {6, QDate(2024, 3, 20), pickStart, pickEnd},  // a start after the end is not refused
        {7, QDate(2024, 3, 20), QDate(2024, 3, 20), QDate(2024, 3, 20)},
        {8, QDate(2024, 3, 1), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {-1, QDate(2024, 3, 20), QDate(2024, 3, 14), QDate(2024, 3, 20)},  // none selected: the last 7 days
    };
    for (const Case& c : cases) {
        const auto [first, last] = periodDays(c.option, c.today, pickStart, pickEnd);
        EXPECT_EQ(first, c.first) << c.option << " " << c.today.toString().toStdString();
        EXPECT_EQ(last, c.last) << c.option << " " << c.today.toString().toStdString();
    }
    const auto [from, to] = journals::periodInstants(7, QDate(2024, 3, 20), {}, {});
    EXPECT_EQ(from, at(20, 0, 0, 0));
    EXPECT_EQ(to, at(20, 23, 59, 59));
}

class Income : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        strMonetaryFormat = QStringLiteral("# ### ##0.#0 ") + conConstRecord.genCurrencySymb;
    }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 1; r < w->income.fxgIncome->rows(); ++r) out << w->income.fxgIncome->textMatrix(r, c);
        return out;
    }
};

TEST_F(Income, StartsWithTodayCardsMembersAndOthersAndNoJournal) {
    addIncome(at(2, 9), 2, 10);
    addIncome(at(18, 9), 2, 10);
    w->incomeTab->subInitIncome();
    const IncomeTabControls& c = w->income;
    EXPECT_TRUE(c.optIncomeFilter[7]->isChecked());
    EXPECT_EQ(w->incomeTab->typeList(), QStringLiteral("2,3,4"));
    EXPECT_TRUE(c.chkTypeIncome[1]->isHidden());
    EXPECT_TRUE(c.chkTypeIncome[5]->isHidden());
    EXPECT_FALSE(c.cmdIncomeExport->isEnabled());
    EXPECT_FALSE(c.mnuIncomePrint->isEnabled());
    EXPECT_TRUE(c.cmdIncomeFilter->isEnabled());
    EXPECT_EQ(c.dtpStartDate->date(), QDate(2024, 3, 2));
    EXPECT_EQ(c.dtpEndDate->date(), QDate(2024, 3, 18));
    EXPECT_EQ(c.fxgIncome->rows(), 2);
    EXPECT_EQ(c.fxgIncome->cols(), 8);
    EXPECT_EQ(c.fxgIncome->colWidth(2), 2500);

    objCurrentUser.AccessJournals = false;
    w->incomeTab->subInitIncome();
    EXPECT_FALSE(c.cmdIncomeFilter->isEnabled());
}

TEST_F(Income, ARunListsThePeriodTheTypesAndOneOperator) {
    addIncome(at(19, 9), 2, 20, hours(1), QStringLiteral("op1"));
    addIncome(at(19, 10), 4, 30, hours(2), QStringLiteral("op2"), true, 0, QStringLiteral("somchai"));
    addIncome(at(19, 11), 3, 5, 0, QStringLiteral("op1"));
    addIncome(at(19, 12), 1, 7, 0, QStringLiteral("op1"));  // post-paid: its box is hidden
    addIncome(at(20, 9), 2, 99, 0, QStringLiteral("op1"));
    dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp, Type, income) VALUES (?, 9, 1)"), at(19, 13));
    w->incomeTab->subInitIncome();
    const IncomeTabControls& c = w->income;
    c.optIncomeFilter[8]->setChecked(true);  // yesterday
    c.cmdIncomeFilter->click();
    EXPECT_EQ(column(0).size(), 4);  // three rows and the total: counter sales are in
    EXPECT_EQ(column(3), (QStringList{"คูปอง", "สมาชิก", "อื่นๆ", ""}));
    EXPECT_EQ(column(4), (QStringList{"100001", "somchai", "", ""}));
    EXPECT_EQ(column(5), (QStringList{"01:00:00", "ไม่จำกัดเวลา", "", "03:00:00"}));
    EXPECT_EQ(column(6), (QStringList{"Yes", "Yes", "Yes", ""}));
    EXPECT_EQ(c.fxgIncome->textMatrix(4, 0), QStringLiteral("รวม (3บรรทัด)"));
    EXPECT_EQ(c.fxgIncome->textMatrix(4, 1), QStringLiteral("55.00"));
    EXPECT_TRUE(c.cmdIncomeExport->isEnabled());
    EXPECT_TRUE(c.cmdIncomePrint->isEnabled());
    EXPECT_TRUE(c.cmdIncomeFilter->isEnabled());

    // Without counter sales: an average hourly price over the time sold.
    c.chkTypeIncome[3]->click();
    c.cmdIncomeFilter->click();
    ASSERT_EQ(c.fxgIncome->rows(), 5);
    EXPECT_EQ(c.fxgIncome->textMatrix(4, 0), QStringLiteral("Average hourly price"));
    EXPECT_EQ(c.fxgIncome->textMatrix(4, 1), QStringLiteral("16.67"));

    // One operator: an empty box takes the operator logged on.
    c.chkTypeEmp->click();
    EXPECT_TRUE(c.txtEmp->isEnabled());
    c.cmdIncomeFilter->click();
    EXPECT_EQ(c.txtEmp->text(), QStringLiteral("op1"));
    EXPECT_EQ(column(4).first(), QStringLiteral("100001"));
    EXPECT_EQ(c.fxgIncome->rows(), 4);
    // A login with a quote is a value like any other.
    c.txtEmp->setText(QStringLiteral("o'neil"));
    c.cmdIncomeFilter->click();
    EXPECT_EQ(c.fxgIncome->rows(), 2);
    EXPECT_FALSE(c.cmdIncomeExport->isEnabled());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    // No box ticked: every type, the hidden ones and unknown ones too.
    c.chkTypeEmp->click();
    for (int i : {2, 4}) c.chkTypeIncome[i]->click();
    EXPECT_FALSE(c.cmdIncomeFilter->isEnabled());
    w->incomeTab->optIncomeFilter_DblClick(8);
    EXPECT_EQ(column(3).mid(0, 5), (QStringList{"คูปอง", "สมาชิก", "อื่นๆ", "เล่นก่อนจ่าย  s.s.", "Unknown"}));
}

// Every run sizes the columns from their set widths and its own rows: after
// a run over a label of 400 characters, a run over short labels shows that
// column at its set width again (it stayed 2,266 pixels wide, and printed
// in two bands), on screen and so on paper.
TEST_F(Income, EveryRunSizesItsColumnsFromTheSetWidthsAndItsOwnRows) {
    addIncome(at(19, 9), 2, 20);
    addIncome(at(20, 9), 2, 20);
    dbMain.run(QStringLiteral("UPDATE journ_income SET Label = ? WHERE date_stamp < ?"), QString(400, u'x'), at(20, 0));
    dbMain.run(QStringLiteral("UPDATE journ_income SET Label = '1 hour' WHERE date_stamp >= ?"), at(20, 0));
    w->incomeTab->subInitIncome();
    const IncomeTabControls& c = w->income;
    for (const auto& [option, wide] : {std::pair{8, true}, std::pair{7, false}, std::pair{8, true}, std::pair{7, false}}) {
        SCOPED_TRACE(option);
        c.optIncomeFilter[option]->setChecked(true);
        c.cmdIncomeFilter->click();
        ASSERT_EQ(c.fxgIncome->rows(), 3);
        if (wide) EXPECT_GT(c.fxgIncome->colWidth(2), 2500 * 4);
        else EXPECT_EQ(c.fxgIncome->colWidth(2), 2500);
        EXPECT_EQ(c.fxgIncome->columnWidth(2), twips::toPixelsX(c.fxgIncome->colWidth(2)));
        EXPECT_EQ(c.fxgIncome->colWidth(6), 500);
    }
}

TEST_F(Income, TotalsKeepTheirCentsAndNoTimeLeavesTheHourlyPriceEmpty) {
    {
        sqlite::Transaction t(dbMain);
        for (int i = 0; i < 10000; ++i) addIncome(at(19, 9), 2, 19.99);
        t.commit();
    }
    w->incomeTab->subInitIncome();
    const IncomeTabControls& c = w->income;
    c.chkTypeIncome[3]->setChecked(false);
    w->incomeTab->optIncomeFilter_DblClick(8);
    ASSERT_EQ(c.fxgIncome->rows(), 10003);
    EXPECT_EQ(c.fxgIncome->textMatrix(10001, 1), QStringLiteral("199 900.00"));  // single precision gave 199 885.31
    EXPECT_EQ(c.fxgIncome->textMatrix(10001, 5), QStringLiteral("00:00:00"));
    EXPECT_EQ(c.fxgIncome->textMatrix(10002, 1), QString());
    EXPECT_GT(c.fxgIncome->topRow(), 9900);  // the totals in view
}
