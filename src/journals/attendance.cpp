// Attendance per time interval: how many sessions of each day ran in each
// interval of the day that the "Time intervals" setting cuts.
#include "journals/attendance.h"

#include "core/app_error.h"
#include "core/conversions.h"
#include "core/event_pump.h"
#include "core/helpers.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "journals/cell_formats.h"
#include "journals/flex_grid.h"
#include "journals/journal_reader.h"
#include "journals/stats.h"

#include <cmath>

// Set by subProcessSessionTimes and read by subFillSessionTimes, so the process must run first; an
// empty optional means no figures, and the fill then leaves the grid at its heading row.
std::optional<std::vector<typDaySessionTimes>> arrDaySessionTimes;

namespace journals {

// n boundaries give n + 2 entries and so n + 1 intervals: boundaries reading as 0.25 and 0.5 give
// 0, 0.25, 0.5 and 86399/86400, for three intervals.
std::vector<double> intervalBounds(const QStringList& boundaries) {
    std::vector<double> b;
    b.push_back(0);
    for (const QString& text : boundaries) b.push_back(modGlobalFunctions::funStrToDbl(text));
    b.push_back(86399.0 / 86400.0);
    return b;
}

// The rounding can give 86400 for an instant in the last half second of a day, and the modulo
// turns that into 0, which is midnight. For example, instant 45000.75 gives fraction 0.75 and
// second 64800 (18:00:00).
qint64 secondOfDay(double instant) {
    const double fraction = instant - std::floor(instant);
    return std::llround(fraction * 86400.0) % 86400;
}

// Since only times of day are compared, a session past midnight (e smaller than s) counts only the
// intervals holding its two ends. The total counts interval hits, not sessions: with bounds 0,
// 0.5, 86399/86400, a session from 11:00 to 13:00 adds one to both intervals and two to total.
void countIntervals(const std::vector<double>& bounds, double start, double end, QVector<qint32>& counts, qint32& total) {
    const qint64 s = secondOfDay(start), e = secondOfDay(end);
    for (size_t j = 0; j + 1 < bounds.size(); ++j) {
        // Bounds are rounded to whole seconds, like the session times, so a boundary second
        // compares exactly.
        const qint64 from = std::llround(bounds[j] * 86400.0), to = std::llround(bounds[j + 1] * 86400.0);
        const bool inside = (s >= from && s <= to) || (e >= from && e <= to) || (s <= from && e >= to);
        if (inside) {
            ++counts[static_cast<qsizetype>(j)];
            ++total;
        }
    }
}

}  // namespace journals

namespace modStats {

// One entry per day of journalDays. Each day's sessions are the ones that started that day, and
// each is counted into the intervals of that day's entry.
void subProcessSessionTimes(const double& first, const double& last) {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subProcessSessionTimesError"), [&] {
        EventPump pump;
        double firstDay = 0;
        int days = 0;
        if (!journalDays(first, last, firstDay, days)) {
            arrDaySessionTimes.reset();
            return;
        }
        arrDaySessionTimes.emplace(static_cast<size_t>(days));
        const std::vector<double> bounds = intervalBounds(arrStatsTimeIntervals);
        const int k = static_cast<int>(bounds.size()) - 2;
        double day = firstDay;
        for (int i = 1; i <= days; ++i) {
            typDaySessionTimes& r = (*arrDaySessionTimes)[static_cast<size_t>(i - 1)];
            r.IntervalCounts = QVector<qint32>(k + 2, 0);
            r.Day = day;
            r.IntervalTotal = 0;
            RowFilter f;
            f.addDays(QStringLiteral("date_start"), day, day);
            // The third column adds the three time columns, with nulls read as 0; it is only used
            // when a session has no end stamp.
            sqlite::CachedStatement s = dbMain.cached(
                QStringLiteral("SELECT date_start, date_end, COALESCE(time_connected, 0) + COALESCE(time_disconnected, 0) + "
                               "COALESCE(time_connected_offpeak, 0) FROM journ_sessions WHERE %1")
                    .arg(f.sql()));
            const QVariantList values = f.values();
            for (int v = 0; v < values.size(); ++v) s->bindVariant(v + 1, values.at(v));
            qint32 count = 0;
            while (s->next()) {
                ++count;
                const double start = s->real(0);
                // A session with no end stamp is given an end of its start plus its recorded time.
                const double end = s->isNull(1) ? start + s->real(2) : s->real(1);
                countIntervals(bounds, start, end, r.IntervalCounts, r.IntervalTotal);
            }
            r.SessionCount = count;
            day += 1;
            if (stoppedAfterDay(pump)) return;
            // This step fills 0 to 0.8 of the first bar and 0.2 to 0.36 of the second; the fill
            // goes on from 0.8 and from 0.36.
            setProgress(0.8 / days * i, 0.2 + 0.2 * 0.8 / days * i);
        }
    });
}

// The rows are the heading, D day rows, a total row and an average row. Column 0 holds the day,
// column 1 the session count, and interval j has its count at 2 + 2j and its share at 3 + 2j;
// cells with a count of zero stay empty.
void subFillSessionTimes() {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subFillSessionTimesError"), [&] {
        FlexGrid* g = resultGrids().attendance;
        if (!blnDBOpen || !g) return;
        g->cutToOneRow();
        if (!arrDaySessionTimes) return;
        const auto& days = *arrDaySessionTimes;
        const int D = static_cast<int>(days.size());
        const int k = modGlobalFunctions::funArrayCount(arrStatsTimeIntervals);
        g->setRows(D + 3);
        qint64 sessions = 0, grand = 0;
        std::vector<qint64> interval(static_cast<size_t>(k) + 1, 0);
        int daysWithSessions = 0;
        EventPump pump;
        for (int i = 1; i <= D; ++i) {
            const typDaySessionTimes& r = days[static_cast<size_t>(i - 1)];
            g->setNumber(i, 0, r.Day);
            if (r.SessionCount != 0) g->setNumber(i, 1, r.SessionCount);
            sessions += r.SessionCount;
            for (int j = 0; j <= k; ++j) {
                // Entries with fewer counts than the setting's intervals read as zero.
                const qint32 n = j < r.IntervalCounts.size() ? r.IntervalCounts.at(j) : 0;
                if (n != 0) g->setNumber(i, 2 + 2 * j, n);
                // The share is taken of the day's interval hits: counts of 3 and 1 out of 4 show
                // 75 and 25.
                if (n != 0 && r.IntervalTotal != 0) g->setNumber(i, 3 + 2 * j, share(n, r.IntervalTotal));
                interval[static_cast<size_t>(j)] += n;
                grand += n;
            }
            if (r.SessionCount != 0) ++daysWithSessions;
            if (stoppedAfterDay(pump)) return;
            setProgress(0.8 + 0.2 / D * i, 0.2 + 0.2 * 0.8 + 0.2 * 0.2 / D * i);
        }
        const int total = D + 1, average = D + 2;
        g->setClosingRow(total, QPalette::Dark,
                         modFunctions::funLoadResString(10387) + QStringLiteral(" (") + QString::number(daysWithSessions) +
                             modFunctions::funLoadResString(10389) + u')');
        g->setNumber(total, 1, static_cast<double>(sessions));
        for (int j = 0; j <= k; ++j) {
            const qint64 n = interval[static_cast<size_t>(j)];
            if (n != 0) g->setNumber(total, 2 + 2 * j, static_cast<double>(n));
            // The total row's shares are taken of all hits over the period.
            if (n != 0 && grand != 0) g->setNumber(total, 3 + 2 * j, share(static_cast<double>(n), static_cast<double>(grand)));
        }
        g->setClosingRow(average, QPalette::Button, modFunctions::funLoadResString(10388));
        if (daysWithSessions != 0) {
            // Both averages divide by the days that had sessions, not by D. Sessions are truncated
            // and intervals are rounded half to even: 7 sessions over 2 days give 3, and 5 hits
            // over 2 days give 2.
            g->setNumber(average, 1, std::trunc(static_cast<double>(sessions) / daysWithSessions));
            for (int j = 0; j <= k; ++j) {
                const qint64 n = interval[static_cast<size_t>(j)];
                if (n != 0) g->setNumber(average, 2 + 2 * j, roundHalfEven(static_cast<double>(n) / daysWithSessions));
            }
        }
        g->showEnd();
    });
}

}  // namespace modStats
