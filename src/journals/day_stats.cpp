// Per-day statistics: the computation over the database and the grid.
#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/event_pump.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "journals/day_stats_walk.h"
#include "journals/flex_grid.h"
#include "journals/journal_reader.h"
#include "journals/stats.h"

#include <cmath>

// Set by subProcessSessionStats and read by subFillSessionStats, which needs it first; an empty
// optional means no figures, and the grid then keeps only its heading row.
std::optional<std::vector<typDayStats>> arrDayStats;

namespace journals {
namespace {
// The events of the period from the event journal, a chunk at a time.
class JournalEvents : public EventStream {
public:
    // Reads once here so that peek has the first event ready; has_ stays false when the period has
    // no events.
    JournalEvents(double fromDay, double toDay) : cursor_(makeCursor(fromDay, toDay)) { advance(); }
    // Peeking does not consume, so repeated peeks give the same event until pop.
    bool peek(StatsEvent& event) override {
        if (!has_) return false;
        event = current_;
        return true;
    }
    void pop() override { advance(); }
    // The current event is kept apart: the cursor may pause between events.
    JournalCursor& cursor() { return cursor_; }

private:
    // Keeps the rows whose date_stamp falls from fromDay to toDay. The columns are listed in the
    // order advance reads them by index: 0 for the type, 1 for the stamp, 2 to 4 for the
    // identifiers.
    static JournalCursor makeCursor(double fromDay, double toDay) {
        RowFilter filter;
        filter.addDays(QStringLiteral("date_stamp"), fromDay, toDay);
        return JournalCursor(QStringLiteral("events"),
                             {QStringLiteral("Type"), QStringLiteral("date_stamp"), QStringLiteral("session_id"),
                              QStringLiteral("income_id"), QStringLiteral("card_id")},
                             QStringLiteral("date_stamp"), QStringLiteral("rowid"), filter, 8192);
    }
    void advance() {
        has_ = cursor_.next();
        if (!has_) return;
        current_.type = static_cast<qint32>(cursor_.integer(0));
        current_.stamp = cursor_.real(1);
        // An event carries identifiers when any one of its session, income or card identifiers is
        // nonzero.
        current_.carriesIds = cursor_.integer(2) != 0 || cursor_.integer(3) != 0 || cursor_.integer(4) != 0;
    }
    JournalCursor cursor_;
    StatsEvent current_;
    bool has_ = false;
};

// The sessions that started on the day: one query a day.
DaySessions sessionsOfDay(double day) {
    // SQLite's TOTAL gives 0.0 rather than null on a day without sessions. If no row comes back,
    // the count and time stay as the DaySessions default.
    RowFilter f;
    f.addDays(QStringLiteral("date_start"), day, day);
    sqlite::CachedStatement s = dbMain.cached(
        QStringLiteral("SELECT COUNT(*), TOTAL(COALESCE(time_connected, 0) + COALESCE(time_connected_offpeak, 0) + "
                       "COALESCE(time_disconnected, 0)) FROM journ_sessions WHERE %1")
            .arg(f.sql()));
    const QVariantList values = f.values();
    for (int i = 0; i < values.size(); ++i) s->bindVariant(i + 1, values.at(i));
    DaySessions d;
    if (s->next()) {
        d.count = static_cast<qint32>(s->int64(0));
        d.time = s->real(1);
    }
    return d;
}
}  // namespace

// The days of the period that the session journal covers: from the later of
// the period's start and the oldest session, to the earlier of its end and
// the newest session (identifier order), never fewer than one day.
bool journalDays(double first, double last, double& firstDay, int& days) {
    // For example, a period from day 100 to 110.5 with sessions from 103.2 to 108.9 gives from
    // 103.2, to 108.9, firstDay 103 and days 6. A period lying wholly after the newest session has
    // to raised to from, and so gets one day. The function gives false when no first and last
    // session are found.
    double oldest = 0, newest = 0;
    if (!firstAndLastByIdentifier(QStringLiteral("journ_sessions"), QStringLiteral("date_start"), QStringLiteral("ID"), oldest,
                                  newest))
        return false;
    double from = std::max(first, oldest);
    double to = std::min(last, newest);
    if (to < from) to = from;
    firstDay = std::floor(from);
    days = static_cast<int>(std::floor(to) - firstDay) + 1;
    return true;
}
}  // namespace journals

namespace modStats {

void subProcessSessionStats(const double& first, const double& last) {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subProcessSessionStatsError"), [&] {
        EventPump pump;
        double firstDay = 0;
        int days = 0;
        // An empty journal leaves nothing to show: the grid must not keep an
        // earlier period's figures.
        if (!journalDays(first, last, firstDay, days)) {
            arrDayStats.reset();
            return;
        }
        arrDayStats.emplace(static_cast<size_t>(days));
        const double now = appclock::nowDay();
        if (stoppedAfterDay(pump)) return;
        // One day more than computed: the last day's end looks at the first event after it.
        JournalEvents events(firstDay, firstDay + days);
        CursorPump walkPump(events.cursor());
        // The callback runs after day i. Returning false stops the walk, and it fills 0 to 0.8 of
        // the first bar and 0 to 0.16 of the second; the fill goes on from there to 1 and 0.2.
        walkDayStats(*arrDayStats, firstDay, events, sessionsOfDay, now, conConstRecord.srvMaxNumWksns, [&](int i) {
            if (stoppedAfterDay(walkPump)) return false;
            setProgress(0.8 / days * i, 0.2 * 0.8 / days * i);
            return true;
        });
    });
}

// Column 0 holds the day, then the run time, the session count, the session time, the internet
// time, the internet share of the run time, and the session time per internet time. After those,
// occupancy level n has its time at 7 + 2n and its share at 8 + 2n.
void subFillSessionStats() {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subFillSessionStatsError"), [&] {
        FlexGrid* g = resultGrids().perDay;
        if (!blnDBOpen || !g) return;
        g->cutToOneRow();
        if (!arrDayStats) return;
        const auto& days = *arrDayStats;
        const int D = static_cast<int>(days.size());
        // The clamp keeps the level index n between 0 and kMaxOccupancyLevel.
        const int W = std::clamp<int>(lngWorkstationCount, 0, kMaxOccupancyLevel);
        g->setRows(D + 3);

        double runTotal = 0, sessionTimeTotal = 0, internetTotal = 0;
        qint64 countTotal = 0;
        std::vector<double> levelTotal(static_cast<size_t>(W) + 1, 0.0);
        int runningDays = 0;
        EventPump pump;
        // The value is computed in every case, but each caller guards its own divisions with a
        // ternary, and a false condition leaves the cell empty.
        const auto setIf = [&](int row, int col, double value, bool when) {
            if (when) g->setNumber(row, col, value);
        };
        for (int i = 1; i <= D; ++i) {
            const typDayStats& r = days[static_cast<size_t>(i - 1)];
            g->setNumber(i, 0, r.Day);
            setIf(i, 1, r.RunTime, r.RunTime != 0);
            setIf(i, 2, r.SessionCount, r.SessionCount != 0);
            setIf(i, 3, r.SessionTime, r.SessionTime != 0);
            setIf(i, 4, r.InternetTime, r.InternetTime != 0);
            setIf(i, 5, r.InternetTime != 0 && r.RunTime != 0 ? share(r.InternetTime, r.RunTime) : 0,
                  r.InternetTime != 0 && r.RunTime != 0);
            setIf(i, 6, r.InternetTime != 0 ? r.SessionTime / r.InternetTime : 0, r.SessionTime != 0 && r.InternetTime != 0);
            runTotal += r.RunTime;
            countTotal += r.SessionCount;
            sessionTimeTotal += r.SessionTime;
            internetTotal += r.InternetTime;
            for (int n = 0; n <= W; ++n) {
                const double t = r.Occupancy[static_cast<size_t>(n)].Time;
                setIf(i, 7 + 2 * n, t, t != 0);
                // A day row's level share is taken of that day's occupancy time: 6 h out of 24 h
                // shows 25.
                setIf(i, 8 + 2 * n, r.OccupancyTime != 0 ? share(t, r.OccupancyTime) : 0, t != 0 && r.OccupancyTime != 0);
                levelTotal[static_cast<size_t>(n)] += t;
            }
            // Averages divide by the days with run time, not by D.
            if (r.RunTime != 0) ++runningDays;
            if (stoppedAfterDay(pump)) return;
            setProgress(0.8 + 0.2 / D * i, 0.2 * 0.8 + 0.2 * 0.2 / D * i);
        }

        const int total = D + 1, average = D + 2;
        g->setClosingRow(total, QPalette::Dark,
                         modFunctions::funLoadResString(10387) + QStringLiteral(" (") + QString::number(runningDays) +
                             modFunctions::funLoadResString(10389) + u')');
        g->setNumber(total, 1, runTotal);
        g->setNumber(total, 2, static_cast<double>(countTotal));
        g->setNumber(total, 3, sessionTimeTotal);
        g->setNumber(total, 4, internetTotal);
        // The total row leaves column 6 empty, and its level shares below are taken of the total
        // run time, not of occupancy time.
        setIf(total, 5, runTotal != 0 ? share(internetTotal, runTotal) : 0, runTotal != 0);
        for (int n = 0; n <= W; ++n) {
            g->setNumber(total, 7 + 2 * n, levelTotal[static_cast<size_t>(n)]);
            setIf(total, 8 + 2 * n, runTotal != 0 ? share(levelTotal[static_cast<size_t>(n)], runTotal) : 0, runTotal != 0);
        }

        g->setClosingRow(average, QPalette::Button, modFunctions::funLoadResString(10388));
        if (runningDays != 0) {
            g->setNumber(average, 1, runTotal / runningDays);
            // Only the session count is truncated; the time averages keep their fractions.
            g->setNumber(average, 2, std::trunc(static_cast<double>(countTotal) / runningDays));
            g->setNumber(average, 3, sessionTimeTotal / runningDays);
            g->setNumber(average, 4, internetTotal / runningDays);
            // This is a ratio of the totals, not an average of the days' ratios.
            setIf(average, 6, internetTotal != 0 ? sessionTimeTotal / internetTotal : 0, internetTotal != 0);
            for (int n = 0; n <= W; ++n) g->setNumber(average, 7 + 2 * n, levelTotal[static_cast<size_t>(n)] / runningDays);
        }
        g->showEnd();
    });
}

}  // namespace modStats
