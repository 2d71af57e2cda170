// Attendance per time interval, the session list, the URL list and the chart.
#include "core/settings.h"
#include "database/db_main.h"
#include "journals/attendance.h"
#include "journals/flex_grid.h"
#include "journals/frm_stats_progress.h"
#include "journals/journal_reader.h"
#include "journals/session_chart.h"
#include "journals/stats.h"
#include "journals_fixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <random>
#include <sqlite3.h>

using namespace journals;

namespace {
QStringList rowOf(const FlexGrid* g, int row, int from = 0) {
    QStringList out;
    for (int c = from; c < g->cols(); ++c) out << g->textMatrix(row, c);
    return out;
}

// The statements of the connection under way (stepped and not reset).
int statementsUnderWay() {
    int busy = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(dbMain.handle(), nullptr); s; s = sqlite3_next_stmt(dbMain.handle(), s))
        if (sqlite3_stmt_busy(s)) ++busy;
    return busy;
}
}  // namespace

TEST(Attendance, SessionsCountInEveryIntervalTheyTouch) {
    struct Case {
        const char* name;
        QStringList bounds;
        double start, end;
        QVector<qint32> counts;
    };
    const QStringList noon{QStringLiteral("0.5")};
    const Case cases[] = {
        {"11:00-13:00 spans noon", noon, at(5, 11), at(5, 13), {1, 1, 0}},
        {"09:00-10:00 morning only", noon, at(5, 9), at(5, 10), {1, 0, 0}},
        {"ending at noon exactly counts on both sides", noon, at(5, 11), at(5, 12), {1, 1, 0}},
        {"across midnight: its start and its end only", noon, at(5, 23, 30), at(6, 0, 30), {1, 1, 0}},
        {"no boundary: one interval", {}, at(5, 9), at(5, 10), {1, 0}},
        {"three intervals", {QStringLiteral("0.25"), QStringLiteral("0.75")}, at(5, 5), at(5, 19), {1, 1, 1, 0}},
        {"a boundary that is no number reads as 00:00", {QStringLiteral("x")}, at(5, 9), at(5, 10), {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<double> b = intervalBounds(c.bounds);
        QVector<qint32> counts(static_cast<qsizetype>(b.size()), 0);
        qint32 total = 0;
        countIntervals(b, c.start, c.end, counts, total);
        EXPECT_EQ(counts, c.counts) << c.name;
        EXPECT_EQ(total, std::accumulate(c.counts.begin(), c.counts.end(), 0)) << c.name;
    }
}

class Views : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        w->sessionTab->subInitSessions(false);
    }
};

TEST_F(Views, AttendanceGridSharesTotalsAndAverages) {
    addSession(at(5, 11), hours(2));  // both intervals
    addSession(at(5, 9), hours(1));
    addSession(at(6, 14), hours(1), 0, 0, 2, 100001, {}, QStringLiteral("PC-01"), std::nullopt);
    addSession(at(7, 11, 30), hours(1.5), 0.5 / 24, 0, 4, 0, QStringLiteral("somchai"), QStringLiteral("PC-02"), std::optional<double>());
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET date_end = NULL WHERE client_login = 'somchai'"));
    modStats::subProcessSessionTimes(at(1), at(31, 23, 59, 59));
    modStats::subFillSessionTimes();
    FlexGrid* g = w->session.fxgSession[2];
    ASSERT_EQ(g->rows(), 6);
    EXPECT_EQ(rowOf(g, 1, 1), (QStringList{"2", "2", "67", "1", "33"}));
    EXPECT_EQ(rowOf(g, 2, 1), (QStringList{"1", "", "", "1", "100"}));
    // Running (no end): started 11:30 with two hours used, so it ends 13:30.
    EXPECT_EQ(rowOf(g, 3, 1), (QStringList{"1", "1", "50", "1", "50"}));
    EXPECT_EQ(rowOf(g, 4), (QStringList{"รวม (3วัน)", "4", "3", "50", "3", "50"}));
    // Three sessions days: 4 / 3 = 1 (cut), 3 / 3 = 1 in each interval.
    EXPECT_EQ(rowOf(g, 5), (QStringList{"Average", "1", "1", "", "1", ""}));
}

TEST_F(Views, SessionListRowsTotalsAndAveragesOfTheWorkedExample) {
    for (int i = 0; i < 3; ++i) addSession(at(5, 9 + 2 * i), hours(1), hours(0.5));
    addSession(at(6, 9), 0, 0, hours(2), 4, 0, QStringLiteral("somchai"));
    addSession(at(6, 10), 0, 0, 0, 3);
    addSession(at(6, 11), hours(1), 0, 0, 7);
    const QString start = QString::number(at(1)), end = QString::number(at(31));
    openSessionQuery(at(5), at(5));
    modStats::subFillSessionList();
    FlexGrid* g = w->session.fxgSession[3];
    ASSERT_EQ(g->rows(), 6);
    EXPECT_EQ(rowOf(g, 1, 1), (QStringList{"100001", "PC-01", "01:30:00", "01:00:00", "67", "00:30:00", "33", "", "", "op1"}));
    EXPECT_EQ(rowOf(g, 4), (QStringList{"รวม (3รายการ)", "", "", "04:30:00", "03:00:00", "67", "01:30:00", "33", "00:00:00", "0", ""}));
    EXPECT_EQ(rowOf(g, 5), (QStringList{"Average", "", "", "01:30:00", "01:00:00", "", "00:30:00", "", "", "", ""}));

    openSessionQuery(at(6), at(6));
    modStats::subFillSessionList();
    EXPECT_EQ(rowOf(g, 1, 1).mid(0, 8), (QStringList{"somchai", "PC-01", "02:00:00", "", "", "", "", "02:00:00"}));
    EXPECT_EQ(g->textMatrix(2, 1), QStringLiteral("บริการฟรี."));
    EXPECT_EQ(g->textMatrix(2, 3), QStringLiteral("00:00:00"));
    EXPECT_EQ(g->textMatrix(3, 1), QString());  // a type the list does not know

    openSessionQuery(at(20), at(20));
    modStats::subFillSessionList();
    EXPECT_EQ(g->rows(), 2);
}

TEST_F(Views, UrlListShowsCardOrMemberAndCountsItsRows) {
    addUrl(at(5, 10), 123456, {}, QStringLiteral("News, today"), QStringLiteral("http://a.invalid/"));
    addUrl(at(5, 9), 0, QStringLiteral("somchai"), QStringLiteral("Mail"), QStringLiteral("http://b.invalid/"));
    addUrl(at(5, 11), 0, {}, {}, QStringLiteral("http://c.invalid/"));
    openUrlQuery(at(5), at(5));
    modStats::subFillURLList();
    FlexGrid* g = w->session.fxgSession[4];
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(g->textMatrix(1, 2), QStringLiteral("somchai"));  // oldest first
    EXPECT_EQ(g->textMatrix(2, 2), QStringLiteral("123456"));
    EXPECT_EQ(g->textMatrix(3, 2), QString());
    EXPECT_EQ(g->toolTip(), QStringLiteral("3บรรทัด"));
    openUrlQuery(at(6), at(6));
    modStats::subFillURLList();
    EXPECT_EQ(g->toolTip(), QStringLiteral("0บรรทัด"));
}

// The URL list is sized from the identifiers of the period's first and last
// pages; where pages were not written in time order, the grid still ends
// with exactly the pages read, in time order.
TEST_F(Views, UrlListEndsWithThePagesReadWhateverTheIdentifiersPromised) {
    FlexGrid* g = w->session.fxgSession[4];
    // Another day's page between the day's two: three identifiers, two pages.
    const QString url = QStringLiteral("http://a.invalid/");
    addUrl(at(5, 9), 0, {}, QStringLiteral("first"), url);
    addUrl(at(6, 10), 0, {}, QStringLiteral("next day"), url);
    addUrl(at(5, 11), 0, {}, QStringLiteral("second"), url);
    openUrlQuery(at(5), at(5));
    modStats::subFillURLList();
    ASSERT_EQ(g->rows(), 3);
    EXPECT_EQ(g->textMatrix(2, 3), QStringLiteral("second"));
    EXPECT_EQ(g->toolTip(), QStringLiteral("2บรรทัด"));

    // 5,000 pages written newest first: the identifiers promise one, the
    // grid grows past several steps as they come.
    dbMain.exec(QStringLiteral("DELETE FROM urls"));
    dbMain.exec(QStringLiteral("BEGIN"));
    for (int i = 5000; i >= 1; --i) addUrl(at(5) + i / 86400.0, 0, {}, QString::number(i), url);
    dbMain.exec(QStringLiteral("COMMIT"));
    openUrlQuery(at(5), at(5));
    addUrl(at(5, 23), 0, {}, QStringLiteral("after the query"), url);  // not seen
    modStats::subFillURLList();
    ASSERT_EQ(g->rows(), 5001);
    for (int r : {1, 4096, 4097, 5000}) EXPECT_EQ(g->textMatrix(r, 3), QString::number(r)) << r;
    EXPECT_EQ(g->toolTip(), QStringLiteral("5000บรรทัด"));
}

// In a run: the view's bar follows the pages read, and Stop leaves the grid
// with all its rows, those not read yet empty, and the tooltip as it was.
TEST_F(JournalTest, UrlListBarFollowsThePagesAndStopKeepsTheRows) {
    dbMain.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 256; ++i) addUrl(at(5, 8) + i / 1440.0, 0, {}, QString::number(i + 1), QStringLiteral("http://a.invalid/"));
    dbMain.exec(QStringLiteral("COMMIT"));
    FlexGrid* g = w->session.fxgSession[4];
    const QString tip = g->toolTip();
    for (int k = 1; k <= 5; ++k) w->session.chkSessStatType[k]->setChecked(k == 4);
    w->session.optSessionFilter[6]->setChecked(true);
    w->session.dtpSessionStartDate->setDate(QDate(2024, 3, 5));
    w->session.dtpSessionEndDate->setDate(QDate(2024, 3, 5));
    int barAtHalf = -1, barMax = 0;
    {
        EveryTurn probe([&] {
            frmStatsProgress* p = frmStatsProgress::current();
            if (!p || g->rows() < 193) return false;
            if (barAtHalf < 0 && !g->textMatrix(129, 3).isEmpty()) {  // the bar set after row 128
                barAtHalf = p->pgbStatProgress->value();
                barMax = p->pgbStatProgress->maximum();
            }
            if (g->textMatrix(192, 3).isEmpty()) return false;
            p->cmdStop->click();
            return true;
        });
        w->session.cmdSessionFilter->click();
    }
    EXPECT_TRUE(blnStatsStop);
    EXPECT_EQ(barAtHalf, barMax / 2);
    ASSERT_EQ(g->rows(), 257);
    EXPECT_EQ(g->textMatrix(192, 3), QStringLiteral("192"));
    EXPECT_EQ(g->textMatrix(193, 3), QString());
    EXPECT_EQ(g->textMatrix(256, 4), QString());
    EXPECT_EQ(g->toolTip(), tip);
}

TEST_F(Views, ChunkedReadsKeepTimeOrderAcrossEqualStampsAndSeeOnlyRowsPresentAtTheStart) {
    for (int i = 0; i < 7; ++i) addEvent(10, at(5, 10));  // equal stamps across chunk ends
    addEvent(11, at(5, 9));
    RowFilter f;
    f.addDays(QStringLiteral("date_stamp"), at(5), at(5));
    JournalCursor cursor(QStringLiteral("events"), {QStringLiteral("Type")}, QStringLiteral("date_stamp"), QStringLiteral("rowid"), f, 3);
    addEvent(11, at(5, 23));  // after the cursor was made
    QList<qint64> types;
    while (cursor.next()) types << cursor.integer(0);
    EXPECT_EQ(types, (QList<qint64>{11, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(cursor.count(), 8);
}

// A statement ends after a chunk of rows or when the reader pauses (before
// the event loop runs): the next one goes on after the last row read, also
// among rows of one time, and sees no row added meanwhile.
TEST_F(Views, APausedReadGoesOnAfterTheLastRowReadEvenAmongEqualStamps) {
    for (int i = 0; i < 7; ++i) addEvent(10 + i, at(5, 10));
    addEvent(9, at(5, 9));
    addEvent(17, at(6, 10));  // the next day: out
    RowFilter f;
    f.addDays(QStringLiteral("date_stamp"), at(5), at(5));
    const struct {
        int chunkRows, pauseEvery;  // 0: no pause
    } cases[] = {{100, 1}, {100, 3}, {3, 2}};
    for (const auto& c : cases) {
        JournalCursor cursor(QStringLiteral("events"), {QStringLiteral("Type"), QStringLiteral("date_stamp")}, QStringLiteral("date_stamp"),
                             QStringLiteral("rowid"), f, c.chunkRows);
        cursor.pause();  // before the first row: nothing to keep
        QList<qint64> types;
        while (cursor.next()) {
            types << cursor.integer(0);
            if (types.size() == 4) addEvent(30, at(5, 11));  // after the cursor was made
            if (c.pauseEvery && types.size() % c.pauseEvery == 0) cursor.pause();
        }
        cursor.pause();  // after the last row: nothing more
        EXPECT_FALSE(cursor.next());
        EXPECT_EQ(types, (QList<qint64>{9, 10, 11, 12, 13, 14, 15, 16})) << c.chunkRows << " rows, a pause every " << c.pauseEvery;
        cursor.rewind();
        ASSERT_TRUE(cursor.next());
        EXPECT_EQ(cursor.integer(0), 9);
        EXPECT_EQ(cursor.real(1), at(5, 9));
        dbMain.exec(QStringLiteral("DELETE FROM events WHERE Type = 30"));
    }
}

TEST_F(Views, ACountADayAtATimeTakesEveryDayOnceAndTheWalkStartsAtTheFirstRowSelected) {
    addIncome(at(2, 23, 59, 59), 2, 1);  // the day before: out
    addIncome(at(5, 0), 3, 1);           // another type: out
    addIncome(at(6, 0), 2, 2);           // each midnight in its own day
    addIncome(at(3, 0), 2, 3);           // an earlier day with a later identifier
    addIncome(at(6, 23, 59, 59), 2, 4);  // the last second of the last day
    addIncome(at(7, 0), 2, 5);           // the day after: out
    RowFilter f;
    f.addDays(QStringLiteral("date_stamp"), at(3), at(6));
    f.addNumberList(QStringLiteral("Type"), QStringLiteral("2,4"));
    JournalCursor cursor(QStringLiteral("journ_income"), {QStringLiteral("income")}, QString(), QStringLiteral("ID"), f, 2);
    EXPECT_EQ(cursor.count(), 3);
    QList<double> amounts;
    while (cursor.next()) amounts << cursor.real(0);
    EXPECT_EQ(amounts, (QList<double>{2, 3, 4}));  // identifier order
}

// The views read their rows straight from a statement, which is ended
// before every turn of the event loop (when events may write to the journals
// or close the database) and at the end of each view.
TEST_F(JournalTest, NoStatementIsUnderWayWhileEventsRunDuringTheRuns) {
    for (int d = 1; d <= 3; ++d)
        for (int h = 8; h <= 12; ++h) {
            addEvent(0, at(d, h));
            addSession(at(d, h), hours(0.5));
            addUrl(at(d, h), 100001, {}, QStringLiteral("News"), QStringLiteral("http://news.invalid/"));
            addIncome(at(d, h), 2, 25, hours(0.5));
        }
    modFunctions::subInitSessions(true);
    modFunctions::subInitIncome();
    for (int k = 1; k <= 5; ++k) w->session.chkSessStatType[k]->setChecked(true);
    int turns = 0, underWay = 0;
    {
        EveryTurn probe([&] {
            ++turns;
            underWay = std::max(underWay, statementsUnderWay());
            return false;
        });
        // The period the pickers hold: the journals' first to last day.
        w->session.optSessionFilter[6]->setChecked(true);
        w->session.cmdSessionFilter->click();
        w->income.optIncomeFilter[6]->setChecked(true);
        w->income.cmdIncomeFilter->click();
    }
    EXPECT_TRUE(env.presenter.boxes.isEmpty()) << env.logText().toStdString();
    EXPECT_GT(turns, 60);  // a turn after every row of each list
    EXPECT_EQ(underWay, 0);
    EXPECT_EQ(statementsUnderWay(), 0);
    EXPECT_EQ(w->session.fxgSession[3]->rows(), 15 + 3);
    EXPECT_EQ(w->session.fxgSession[4]->rows(), 15 + 1);
    EXPECT_EQ(w->session.chart->rowsData().size(), 15u);
    EXPECT_EQ(w->income.fxgIncome->rows(), 15 + 2);  // and the total
}

TEST(SessionChartBar, TheWorkedColumns) {
    struct Case {
        const char* name;
        double start, end;
        int startHour, hours;
        int first, last;  // -1: no bar
    };
    const Case cases[] = {
        {"10:02-10:03", at(1, 10, 2), at(1, 10, 3), 0, 24, 132, 133},
        {"10:05-10:10 touches both neighbours", at(1, 10, 5), at(1, 10, 10), 0, 24, 132, 134},
        {"10:52-11:18 crosses the separator", at(1, 10, 52), at(1, 11, 18), 0, 24, 142, 149},
        {"07:30-08:12 from 8", at(1, 7, 30), at(1, 8, 12), 8, 12, 2, 5},
        {"ended before the graph", at(1, 7), at(1, 7, 30), 8, 12, 2, 2},
        {"starts after the graph", at(1, 20, 10), at(1, 21), 8, 12, -1, -1},
        {"past the graph's end: drawn to the last cell", at(1, 23), at(2, 1), 0, 24, 13 * 22 + 11 + 2, 13 * 23 + 11 + 2},
        {"no hours", at(1, 10), at(1, 11), 8, 0, -1, -1},
    };
    for (const Case& c : cases) {
        const auto bar = chartBar(c.start, c.end, c.startHour, c.hours);
        if (c.first < 0) {
            EXPECT_FALSE(bar) << c.name;
            continue;
        }
        ASSERT_TRUE(bar) << c.name;
        EXPECT_EQ(bar->first, c.first) << c.name;
        EXPECT_EQ(bar->last, c.last) << c.name;
    }
    // 07:30-08:12 from 8 ends in the 08:15 cell: column 13 x 0 + 3 + 2.
    EXPECT_EQ(chartCellColumn(3), 5);
}

TEST(SessionChartBar, AgreesWithTheCellByCellSearch) {
    // The search as written: cell by cell, the first whose end is not before
    // the start, then from it the first whose start is not before the end.
    const auto search = [](double s, double e, int startHour, int hours) -> std::optional<BarSpan> {
        const double g = std::floor(s) + startHour / 24.0;
        const double five = 5.0 / 1440.0;
        const int cells = 12 * hours;
        for (int k = 0; k < cells; ++k) {
            if (!(g + five * (k + 1) >= s - 1e-9)) continue;
            for (int j = k; j < cells; ++j)
                if (g + five * j >= e - 1e-9) return BarSpan{chartCellColumn(k), chartCellColumn(j)};
            return BarSpan{chartCellColumn(k), chartCellColumn(cells - 1)};
        }
        return std::nullopt;
    };
    std::mt19937 random(46);
    for (int i = 0; i < 2000; ++i) {
        const int startHour = static_cast<int>(random() % 12), hours = static_cast<int>(random() % 13);
        const double s = at(1) + (random() % 1440) / 1440.0;
        const double e = s + (random() % 600) / 1440.0;
        const auto a = chartBar(s, e, startHour, hours), b = search(s, e, startHour, hours);
        ASSERT_EQ(a.has_value(), b.has_value()) << i;
        if (a) {
            EXPECT_EQ(a->first, b->first) << i;
            EXPECT_EQ(a->last, b->last) << i;
        }
    }
}

TEST_F(Views, ChartRowsShadeByDayAndTheGridLaysOutItsHours) {
    addSession(at(1, 10, 52), hours(26.0 / 60));
    addSession(at(1, 12), hours(1));
    addSession(at(2, 9), hours(2), 0, 0, 2, 100001, {}, QStringLiteral("PC-01"), std::nullopt);
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET date_end = NULL WHERE date_start = ?"), at(2, 9));
    openSessionQuery(at(1), at(2));
    modStats::subFillSessionLines();
    SessionChart* chart = w->session.chart;
    ASSERT_EQ(chart->rowsData().size(), 3u);
    EXPECT_EQ(chart->cols(), 314);
    EXPECT_TRUE(chart->rowsData()[0].windowShade);
    EXPECT_TRUE(chart->rowsData()[1].windowShade);
    EXPECT_FALSE(chart->rowsData()[2].windowShade);
    EXPECT_EQ(chart->rowsData()[0].firstCol, 142);
    EXPECT_EQ(chart->rowsData()[0].lastCol, 149);
    // No end: drawn up to the time it has used, 11:00.
    EXPECT_EQ(chart->rowsData()[2].lastCol, chartCellColumn(12 * 11));
    EXPECT_EQ(chart->columnWidth(1), 1);
    // Each day's date fits its column beside the label's margins.
    for (const auto& row : chart->rowsData())
        EXPECT_GE(chart->columnWidth(0), chart->fontMetrics().horizontalAdvance(shortDate(row.day)) + 5);

    intGraphStartTime = 8;
    intGraphStopTime = 20;
    w->sessionTab->subInitSessions(false);
    EXPECT_EQ(chart->cols(), 158);
    intGraphStopTime = 6;  // below the start: no hour columns
    w->sessionTab->subInitSessions(false);
    EXPECT_EQ(chart->cols(), 2);
    QImage image(chart->size(), QImage::Format_RGB32);
    chart->render(&image);  // paints without hours
}
