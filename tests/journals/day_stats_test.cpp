// Per-day statistics: the event walk as a table of cases, the computation
// over the journals and the grid's figures.
#include "database/db_main.h"
#include "journals/day_stats_walk.h"
#include "journals/flex_grid.h"
#include "journals/stats.h"
#include "journals_fixture.h"
#include "support/day_units.h"

#include <cmath>

using namespace journals;
using namespace journals::statsevent;

namespace {

struct Walked {
    std::vector<typDayStats> days;
    bool finished;
};

Walked walk(int days, std::vector<StatsEvent> events, double now = at(30, 12), std::function<DaySessions(double)> sessions = {}) {
    Walked w{std::vector<typDayStats>(static_cast<size_t>(days)), false};
    EventList list(std::move(events));
    if (!sessions) sessions = [](double) { return DaySessions{}; };
    w.finished = walkDayStats(w.days, at(1), list, sessions, now, 150, [](int) { return true; });
    return w;
}

StatsEvent ev(int type, double stamp, bool ids = false) { return {type, stamp, ids}; }

// Equal to the second: the walk's figures are sums of day-number differences.
void near(double actual, double expected, const char* what) { EXPECT_NEAR(actual, expected, kSecond / 10) << what; }
}  // namespace

TEST(DayStatsWalk, RunningTimeIsBookedOnTheDayItFallsIn) {
    // Started at 22:00, shut down at 02:00: the first day closes at 23:59:59.
    Walked a = walk(2, {ev(StartUp, at(1, 22)), ev(Shutdown, at(2, 2))});
    near(a.days[0].RunTime, hours(2) - kSecond, "day 1");
    near(a.days[1].RunTime, hours(2), "day 2");

    // A day without events while the server ran: 23:59:59 at the level then.
    Walked b = walk(3, {ev(StartUp, at(1, 20)), ev(SessionOpened, at(1, 21)), ev(SessionClosed, at(3, 9))});
    near(b.days[1].RunTime, 1 - kSecond, "quiet day");
    near(b.days[1].Occupancy[1].Time, 1 - kSecond, "quiet day at level 1");
    near(b.days[2].Occupancy[1].Time, hours(9), "until the close");

    // A start-up without shutdown: the earlier run ends at its last trace.
    Walked c = walk(1, {ev(StartUp, at(1, 8)), ev(SessionOpened, at(1, 9)), ev(StartUp, at(1, 10))});
    near(c.days[0].RunTime, hours(1), "run");
    near(c.days[0].Occupancy[0].Time, hours(1), "level 0");
    near(c.days[0].Occupancy[1].Time, 0, "level 1");

    // Today: open intervals close at now.
    Walked d = walk(1, {ev(StartUp, at(1, 8))}, at(1, 12));
    near(d.days[0].RunTime, hours(4), "today");
    near(d.days[0].Occupancy[0].Time, hours(4), "today level 0");
    near(d.days[0].OccupancyTime, hours(4), "occupancy");
}

TEST(DayStatsWalk, OccupancyInternetAndIgnoredEvents) {
    Walked a = walk(1, {ev(StartUp, at(1, 8)), ev(InternetUp, at(1, 9)), ev(InternetUp, at(1, 9, 30)), ev(InternetDown, at(1, 9, 45)),
                        ev(SessionOpened, at(1, 10)), ev(SessionResumed, at(1, 10, 30)), ev(StartUp, at(1, 10, 40), true),
                        ev(SessionClosed, at(1, 11)), ev(SessionClosed, at(1, 11, 30)), ev(Shutdown, at(1, 20))});
    const typDayStats& r = a.days[0];
    near(r.InternetTime, hours(0.75), "Internet");
    near(r.Occupancy[1].Time, hours(1), "one running");
    near(r.Occupancy[2].Time, hours(0.5), "two running");
    near(r.Occupancy[0].Time, hours(12 - 1.5), "none running");
    near(r.RunTime, hours(12), "run");

    // The first day starts stopped: a server already running shows itself
    // by a log-on, and only from then on counts.
    Walked b = walk(1, {ev(LogOn, at(1, 7)), ev(Shutdown, at(1, 9))});
    near(b.days[0].RunTime, hours(2), "from the log-on");

    // The last day (not today) with no event after it leaves its intervals open.
    Walked c = walk(1, {ev(StartUp, at(1, 8)), ev(SessionOpened, at(1, 9))});
    near(c.days[0].RunTime, 0, "nothing closed");
    near(c.days[0].Occupancy[0].Time, hours(1), "closed by the session");
}

TEST(DayStatsWalk, AHundredAndFiftiethSessionAndMoreAreCountedAtTheLastLevel) {
    std::vector<StatsEvent> events{ev(StartUp, at(1, 8))};
    for (int i = 0; i < 151; ++i) events.push_back(ev(SessionOpened, at(1, 9)));
    events.push_back(ev(SessionClosed, at(1, 10)));
    events.push_back(ev(Shutdown, at(1, 11)));
    events.push_back(ev(StartUp, at(2, 8)));
    events.push_back(ev(Shutdown, at(2, 9)));
    Walked w = walk(2, events);
    EXPECT_TRUE(w.finished);
    near(w.days[0].Occupancy[150].Time, hours(2), "150 and more running");
    near(w.days[0].RunTime, hours(3), "the day is whole");
    EXPECT_EQ(w.days[1].Day, at(2));  // no day is left dated day 0
    near(w.days[1].RunTime, hours(1), "the next day is computed");
}

TEST(DayStatsWalk, SessionFiguresAndStoppingAfterADay) {
    std::vector<typDayStats> days(3);
    EventList none({});
    int asked = 0;
    const bool finished = walkDayStats(
        days, at(1), none, [&](double day) { ++asked; return DaySessions{day == at(1) ? 3 : 0, hours(4)}; }, at(30), 150,
        [](int day) { return day < 2; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(days[0].SessionCount, 3);
    EXPECT_EQ(days[0].SessionTime, hours(4));
    EXPECT_EQ(days[2].Day, 0);  // stopped: the rest stays zeroed
}

class DayStats : public JournalTest {};

TEST_F(DayStats, TheComputationReadsTheJournalsAndTheGridShowsTheFigures) {
    w->sessionTab->subInitSessions(false);
    for (int i = 0; i < 3; ++i) addSession(at(5, 10 + i), hours(1), hours(0.5));
    addSession(at(6, 23, 50), hours(2));
    addEvent(StartUp, at(5, 8));
    addEvent(InternetUp, at(5, 9));
    addEvent(Shutdown, at(5, 18));
    addEvent(StartUp, at(6, 8));
    addEvent(Shutdown, at(6, 10));
    modStats::subProcessSessionStats(at(1), at(31, 23, 59, 59));
    ASSERT_TRUE(arrDayStats);
    ASSERT_EQ(arrDayStats->size(), 2u);  // from the oldest to the newest session
    EXPECT_EQ((*arrDayStats)[0].SessionCount, 3);
    near((*arrDayStats)[0].SessionTime, hours(4.5), "session time");
    near((*arrDayStats)[0].InternetTime, hours(9), "Internet");
    near((*arrDayStats)[1].SessionTime, hours(2), "a session counts on its start day");

    modStats::subFillSessionStats();
    FlexGrid* g = w->session.fxgSession[1];
    ASSERT_EQ(g->rows(), 5);
    EXPECT_EQ(g->textMatrix(1, 1), QStringLiteral("10:00:00"));
    EXPECT_EQ(g->textMatrix(1, 2), QStringLiteral("3"));
    EXPECT_EQ(g->textMatrix(3, 0), QStringLiteral("รวม (2วัน)"));
    EXPECT_EQ(g->textMatrix(3, 1), QStringLiteral("12:00:00"));
    EXPECT_EQ(g->textMatrix(4, 0), QStringLiteral("Average"));
    EXPECT_EQ(g->textMatrix(4, 2), QStringLiteral("2"));  // 4 sessions over 2 running days

    // An empty journal leaves no earlier figures behind.
    dbMain.exec(QStringLiteral("DELETE FROM journ_sessions"));
    modStats::subProcessSessionStats(at(1), at(31));
    EXPECT_FALSE(arrDayStats);
    modStats::subFillSessionStats();
    EXPECT_EQ(g->rows(), 2);
    EXPECT_EQ(g->textMatrix(1, 0), QString());
}

TEST_F(DayStats, TheGridReadsAsTheWorkedRow) {
    w->sessionTab->subInitSessions(false);
    typDayStats r;
    r.Day = at(5);
    r.RunTime = hours(10);
    r.SessionCount = 12;
    r.SessionTime = hours(26);
    r.InternetTime = hours(8);
    r.Occupancy[0].Time = hours(2);
    r.Occupancy[1].Time = hours(3);
    r.Occupancy[2].Time = hours(5);
    r.OccupancyTime = hours(10);
    typDayStats idle;  // sessions, but the server never ran
    idle.Day = at(6);
    idle.SessionCount = 7;
    idle.SessionTime = hours(25);
    idle.InternetTime = hours(8);
    arrDayStats = std::vector<typDayStats>{r, idle};
    modStats::subFillSessionStats();
    FlexGrid* g = w->session.fxgSession[1];
    ASSERT_EQ(g->cols(), 13);
    QStringList row;
    for (int c = 1; c < 13; ++c) row << g->textMatrix(1, c);
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(row, (QStringList{"10:00:00", "12", "26:00:00", "08:00:00", "80", "3" + point + "25", "02:00:00", "20", "03:00:00", "30",
                                "05:00:00", "50"}));
    // 25 h over 8 h is 3.125: the half goes to the even neighbour.
    EXPECT_EQ(g->textMatrix(2, 6), "3" + point + "12");
    EXPECT_EQ(g->textMatrix(2, 1), QString());
    EXPECT_EQ(g->textMatrix(2, 5), QString());
    EXPECT_EQ(g->textMatrix(3, 0), QStringLiteral("รวม (1วัน)"));
    EXPECT_EQ(g->textMatrix(3, 2), QStringLiteral("19"));
    EXPECT_EQ(g->textMatrix(3, 6), QString());
    EXPECT_EQ(g->textMatrix(4, 2), QStringLiteral("19"));  // one running day
    EXPECT_EQ(g->textMatrix(4, 5), QString());
    EXPECT_EQ(g->cellBackColor(3, 12), g->palette().color(QPalette::Dark));
    EXPECT_EQ(g->cellBackColor(4, 0), g->palette().color(QPalette::Button));
}
