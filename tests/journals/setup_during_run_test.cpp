// A journal tab set up afresh while its run fills a grid (a log-off, the
// options' Save, the wizard's end): the run stops as after Stop, the grids
// stay as the set-up laid them out, no failure box, nothing to export.
#include "core/settings.h"
#include "core/user.h"
#include "journals/flex_grid.h"
#include "journals/frm_stats_progress.h"
#include "journals/session_chart.h"
#include "journals/stats.h"
#include "journals_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

namespace {
// Which fill is under way when the set-up comes, and who sets the tab up.
enum class Fill { PerDay = 1, Attendance = 2, SessionList = 3, UrlList = 4, Chart = 5, Income = 0 };
enum class Who { LogOff, OptionsSave };

struct Case {
    const char* name;
    Fill fill;
    Who setUp;
};

class SetUpDuringRun : public JournalTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        for (int d = 1; d <= 6; ++d) {
            addEvent(0, at(d, 8));
            addSession(at(d, 9), hours(1));
            addSession(at(d, 10), hours(1));
            addEvent(1, at(d, 20));
            addUrl(at(d, 10), 100001, {}, QStringLiteral("News"), QStringLiteral("http://news.invalid/"));
            addIncome(at(d, 9), 2, 25, hours(1));
        }
        modFunctions::subInitSessions(true);
        modFunctions::subInitIncome();
    }

    // Whether the fill of the case has written its first row (and so the
    // next turn of the event loop is the fill's own).
    bool fillUnderWay(Fill fill) const {
        switch (fill) {
        case Fill::Income: return w->income.fxgIncome->rows() > 2;
        case Fill::Chart: return !w->session.chart->rowsData().empty();
        default: return w->session.fxgSession[static_cast<int>(fill)]->rows() > 2;
        }
    }

    // What the program does at a log-off (nobody has the journal right) or
    // after the options were saved (the operator keeps it).
    static void setUpTabs(Who who) {
        if (who == Who::LogOff) objCurrentUser = clsUser();
        modFunctions::subInitIncome();
        modFunctions::subInitSessions(true);
    }
};

const Case cases[] = {
    {"PerDayStatistics", Fill::PerDay, Who::LogOff},
    {"Attendance", Fill::Attendance, Who::LogOff},
    {"SessionList", Fill::SessionList, Who::LogOff},
    {"UrlList", Fill::UrlList, Who::LogOff},
    {"SessionChart", Fill::Chart, Who::LogOff},
    {"Income", Fill::Income, Who::LogOff},
    {"SessionListOptionsSaved", Fill::SessionList, Who::OptionsSave},
    {"IncomeOptionsSaved", Fill::Income, Who::OptionsSave},
};
}  // namespace

TEST_P(SetUpDuringRun, TheRunStopsAndLeavesTheSetUpsGrids) {
    const Case& t = GetParam();
    const SessionTabControls& s = w->session;
    const IncomeTabControls& in = w->income;
    const bool session = t.fill != Fill::Income;
    if (session)
        for (int k = 1; k <= 5; ++k) s.chkSessStatType[k]->setChecked(k == static_cast<int>(t.fill));
    // The period the pickers hold: the journals' first to last day.
    (session ? s.optSessionFilter[6] : in.optIncomeFilter[6])->setChecked(true);

    bool setUpDone = false;
    {
        EveryTurn probe([&] {
            if (!fillUnderWay(t.fill)) return false;
            setUpDone = true;
            setUpTabs(t.setUp);
            return true;
        });
        (session ? s.cmdSessionFilter : in.cmdIncomeFilter)->click();
    }
    ASSERT_TRUE(setUpDone);

    // No failure box, nothing logged as a failure.
    EXPECT_TRUE(env.presenter.boxes.isEmpty()) << env.presenter.last()->text.toStdString();
    EXPECT_FALSE(env.logText().contains(QStringLiteral("Error"))) << env.logText().toStdString();
    EXPECT_FALSE(w->sessionTab->running());
    EXPECT_FALSE(w->incomeTab->running());
    EXPECT_EQ(frmStatsProgress::current(), nullptr);

    // The grids as the set-up laid them out: the header row and one empty row.
    for (FlexGrid* g : {s.fxgSession[1], s.fxgSession[2], s.fxgSession[3], s.fxgSession[4], in.fxgIncome}) {
        EXPECT_EQ(g->rows(), 2) << g->textMatrix(0, 0).toStdString();
        for (int c = 0; c < g->cols(); ++c) EXPECT_EQ(g->textMatrix(1, c), QString());
    }
    EXPECT_TRUE(s.chart->rowsData().empty());

    // Nothing to export or print, not even after a result tab switch.
    s.tbsSessionResultType->setCurrentIndex(static_cast<int>(t.fill == Fill::Income ? Fill::SessionList : t.fill) - 1);
    w->sessionTab->tbsSessionResultType_Click();
    for (QPushButton* b : {s.cmdSessionExport, s.cmdSessionPrint, in.cmdIncomeExport, in.cmdIncomePrint}) EXPECT_FALSE(b->isEnabled());
    for (QAction* a : {s.mnuSessionExport, s.mnuSessionPrint, in.mnuIncomeExport, in.mnuIncomePrint}) EXPECT_FALSE(a->isEnabled());

    // The run's commands by the right of whoever is logged on now.
    const bool right = t.setUp == Who::OptionsSave;
    EXPECT_EQ(s.cmdSessionFilter->isEnabled(), right);
    EXPECT_EQ(s.mnuSessionApply->isEnabled(), right);
    EXPECT_EQ(in.cmdIncomeFilter->isEnabled(), right);
    EXPECT_EQ(in.mnuIncomeApply->isEnabled(), right);
    const QRadioButton* option = session ? s.optSessionFilter[6] : in.optIncomeFilter[6];
    EXPECT_EQ(option->isEnabled(), right);
    if (session) EXPECT_EQ(s.chkSessStatType[1]->isEnabled(), right);

    // With the right, the next run fills the grid as usual.
    if (right) {
        (session ? s.cmdSessionFilter : in.cmdIncomeFilter)->click();
        EXPECT_TRUE(fillUnderWay(t.fill));
        EXPECT_TRUE(env.presenter.boxes.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(EachFill, SetUpDuringRun, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(JournalTest, GrowingAGridStopsWhenTheRunIsStoppedUnderIt) {
    FlexGrid* g = w->session.fxgSession[3];
    g->setRows(2);
    // A set-up comes during the first turn of the event loop of a long grow.
    QTimer::singleShot(0, [&] {
        blnStatsStop = true;
        g->setRows(2);
    });
    EXPECT_FALSE(journals::growRows(g, 450000, &blnStatsStop));
    EXPECT_EQ(g->rows(), 2);
    blnStatsStop = false;
    EXPECT_TRUE(journals::growRows(g, 250000, &blnStatsStop));
    EXPECT_EQ(g->rows(), 250000);
}
