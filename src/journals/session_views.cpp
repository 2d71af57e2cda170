// The session list, the visited-URL list and the session chart: each reads
// the run's query forward once and writes its grid row by row.
#include "core/app_error.h"
#include "core/event_pump.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/journal.h"
#include "journals/flex_grid.h"
#include "journals/journal_reader.h"
#include "journals/session_chart.h"
#include "journals/stats.h"

#include <cmath>
#include <memory>

namespace journals {
namespace {
// Positions of the fields in the list that openSessionQuery names, read with q.real, q.integer and
// q.utf8; they are not grid columns (Workstation is field 5 but is written to grid column 2).
enum SessionColumn { Start, End, Type, Card, Client, Workstation, Connected, OffPeak, Disconnected, Operator };
// Positions of the fields in the list that openUrlQuery names; the URL grid's columns are numbered
// apart from these.
enum UrlColumn { Stamp, UrlWorkstation, UrlCard, UrlClient, Title, Url };

// Shared by the open and fill functions: each fill reads the cursor that was last opened, and
// closeQueries drops both.
std::unique_ptr<JournalCursor> sessionQuery, urlQuery;

// A fill called before its query is opened, or after closeQueries, throws error 91 here inside
// guardRaise instead of dereferencing a null cursor.
JournalCursor& requireQuery(std::unique_ptr<JournalCursor>& query) {
    if (!query) throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
    return *query;
}

// Column 1 of the session list: the customer by the session's type (the
// texts of the free, post-paid and pre-paid sessions as UTF-8, read once).
struct CustomerTexts {
    // The three resource strings are loaded once per CustomerTexts; subFillSessionList builds one
    // before its row loop, so the strings are not loaded again for each row.
    QByteArray free = modFunctions::funLoadResString(10622).toUtf8();
    QByteArray postPaid = modFunctions::funLoadResString(10313).toUtf8();
    QByteArray prePaid = modFunctions::funLoadResString(10986).toUtf8();
};

// Type 2 writes the card number as a number, type 4 the client login as text, and types 3, 1 and 5
// their fixed texts; any other type leaves column 1 empty.
void writeCustomer(FlexGrid* g, int row, const JournalCursor& q, const CustomerTexts& texts) {
    switch (q.integer(Type)) {  // a null type reads as 0: no customer
    case 2: g->setNumber(row, 1, static_cast<double>(q.integer(Card))); break;
    case 4: g->setTextUtf8(row, 1, q.utf8(Client)); break;
    case 3: g->setTextUtf8(row, 1, texts.free); break;
    case 1: g->setTextUtf8(row, 1, texts.postPaid); break;
    case 5: g->setTextUtf8(row, 1, texts.prePaid); break;
    default: break;
    }
}
}  // namespace

// Selects journ_sessions rows whose date_start lies between first and last, ordered by date_start
// and then ID; the count is taken here, at opening, before either session fill asks for it.
void openSessionQuery(double first, double last) {
    RowFilter f;
    f.addDays(QStringLiteral("date_start"), first, last);
    sessionQuery = std::make_unique<JournalCursor>(
        QStringLiteral("journ_sessions"),
        QStringList{QStringLiteral("date_start"), QStringLiteral("date_end"), QStringLiteral("type"), QStringLiteral("card_id"),
                    QStringLiteral("client_login"), QStringLiteral("workstation_name"), QStringLiteral("time_connected"),
                    QStringLiteral("time_connected_offpeak"), QStringLiteral("time_disconnected"), QStringLiteral("login")},
        QStringLiteral("date_start"), QStringLiteral("ID"), f);
    sessionQuery->count();
}

// No count is taken here, because subFillURLList sizes its grid from estimate() instead.
void openUrlQuery(double first, double last) {
    RowFilter f;
    f.addDays(QStringLiteral("date_stamp"), first, last);
    urlQuery = std::make_unique<JournalCursor>(
        QStringLiteral("urls"),
        QStringList{QStringLiteral("date_stamp"), QStringLiteral("workstation_name"), QStringLiteral("card_id"),
                    QStringLiteral("client_login"), QStringLiteral("title"), QStringLiteral("url")},
        QStringLiteral("date_stamp"), QStringLiteral("ID"), f);
}

// After this, any fill throws error 91 through requireQuery until a query is opened again.
void closeQueries() {
    sessionQuery.reset();
    urlQuery.reset();
}

}  // namespace journals

namespace modStats {

// Row 0 is the header, rows 1..N hold the sessions, row N+1 the totals and row N+2 the averages,
// so the grid needs N+3 rows; with N = 2, the totals go in row 3 and the averages in row 4.
void subFillSessionList() {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subFillSessionListError"), [&] {
        FlexGrid* g = resultGrids().sessions;
        if (!blnDBOpen || !g) return;
        // Cut before the count, so an empty period leaves only the header row.
        g->cutToOneRow();
        JournalCursor& q = requireQuery(sessionQuery);
        const qint64 N = q.count();
        if (N > 0) {
            q.rewind();
            if (!growRows(g, static_cast<int>(N) + 3, &blnStatsStop)) return;
            g->setEnabled(true);
            double sumTotal = 0, sumConnected = 0, sumDisconnected = 0, sumOffPeak = 0;
            qint64 nConnected = 0, nDisconnected = 0, nOffPeak = 0;
            int i = 0;
            const CustomerTexts customers;
            CursorPump pump(q);
            // Bounding the loop by i < N keeps data rows from reaching the totals row even if the
            // cursor yields more rows than it counted.
            while (i < N && q.next()) {
                ++i;
                // A null time reads as 0.
                const double connected = q.real(Connected), disconnected = q.real(Disconnected), offPeak = q.real(OffPeak);
                // With connected 30, disconnected 10 and off-peak 20, column 3 shows 60.
                const double total = connected + disconnected + offPeak;
                g->setNumber(i, 0, q.real(Start));
                writeCustomer(g, i, q, customers);
                g->setTextUtf8(i, 2, q.utf8(Workstation));
                g->setNumber(i, 3, total);
                sumTotal += total;
                // A part that is zero leaves its value and share cells empty and is not counted,
                // so it does not lower that part's average; connected uses columns 4 and 5,
                // disconnected 6 and 7, off-peak 8 and 9.
                const auto part = [&](double value, int col, double& sum, qint64& count) {
                    if (value == 0) return;
                    g->setNumber(i, col, value);
                    sum += value;
                    ++count;
                    if (total != 0) g->setNumber(i, col + 1, share(value, total));
                };
                part(connected, 4, sumConnected, nConnected);
                part(disconnected, 6, sumDisconnected, nDisconnected);
                part(offPeak, 8, sumOffPeak, nOffPeak);
                g->setTextUtf8(i, 10, q.utf8(Operator));
                if (stoppedAfterRow(pump)) return;
                setRowProgress(i, N, 0.4);
            }
            const int total = static_cast<int>(N) + 1, average = static_cast<int>(N) + 2;
            g->setClosingRow(total, QPalette::Dark,
                             modFunctions::funLoadResString(10387) + QStringLiteral(" (") + QString::number(N) +
                                 modFunctions::funLoadResString(10410) + u')');
            g->setNumber(total, 3, sumTotal);
            g->setNumber(total, 4, sumConnected);
            g->setNumber(total, 6, sumDisconnected);
            g->setNumber(total, 8, sumOffPeak);
            // Shares are skipped when all sessions total 0, so share() is never given a zero
            // total.
            if (sumTotal != 0) {
                g->setNumber(total, 5, share(sumConnected, sumTotal));
                g->setNumber(total, 7, share(sumDisconnected, sumTotal));
                g->setNumber(total, 9, share(sumOffPeak, sumTotal));
            }
            g->setClosingRow(average, QPalette::Button, modFunctions::funLoadResString(10388));
            // The total is averaged over all N sessions, but each part over the sessions where it
            // was non-zero: connected values of 60 and 0 average to 60, not 30.
            g->setNumber(average, 3, sumTotal / static_cast<double>(N));
            if (nConnected) g->setNumber(average, 4, sumConnected / static_cast<double>(nConnected));
            if (nDisconnected) g->setNumber(average, 6, sumDisconnected / static_cast<double>(nDisconnected));
            if (nOffPeak) g->setNumber(average, 8, sumOffPeak / static_cast<double>(nOffPeak));
        }
        // Reached for an empty period as well, where the grid holds only its header.
        g->showEnd();
    });
}

// Rows 1..N hold the pages, with no totals row; the tooltip reports N.
void subFillURLList() {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subFillURLListError"), [&] {
        FlexGrid* g = resultGrids().urls;
        if (!blnDBOpen || !g) return;
        g->cutToOneRow();
        JournalCursor& q = requireQuery(urlQuery);
        q.rewind();
        // Sized from the identifiers of the period's first and last pages, not
        // from a count of its rows, a pass over the whole period's index that
        // took a quarter as long as reading the rows: exact for the URL log,
        // which is stamped as each page is written and purged by age. Where
        // it is not, the grid grows, or is cut, to the rows read.
        const qint64 expected = q.estimate();
        qint64 N = 0;  // the rows read
        if (expected > 0) {
            // One header row plus the expected data rows.
            if (!growRows(g, static_cast<int>(expected) + 1, &blnStatsStop)) return;
            g->setEnabled(true);
            CursorPump pump(q);
            while (q.next()) {
                const int i = static_cast<int>(++N);
                // With expected = 100 the grid has 101 rows, so page 101 reserves 202 rows of
                // cells and sets 4197 rows.
                if (i >= g->rows()) {
                    // More pages than the identifiers promised: room for a few
                    // thousand more, the cells reserved in doubling steps.
                    g->reserveRows(2 * i);
                    g->setRows(i + 4096);
                }
                g->setNumber(i, 0, q.real(Stamp));
                g->setTextUtf8(i, 1, q.utf8(UrlWorkstation));
                const qint64 card = q.integer(UrlCard);  // a null card reads as 0
                if (card == 0) g->setTextUtf8(i, 2, q.utf8(UrlClient));
                else g->setNumber(i, 2, static_cast<double>(card));
                g->setTextUtf8(i, 3, q.utf8(Title));
                g->setTextUtf8(i, 4, q.utf8(Url));
                if (stoppedAfterRow(pump)) return;
                // Progress is reported only while N stays within the estimate, so the fraction
                // never passes 1.
                if (N <= expected) setRowProgress(N, expected, 0.6);
            }
            // Cuts the spare rows to N data rows plus the header; when no page was read, one empty
            // data row is kept.
            if (N + 1 < g->rows()) g->setRows(static_cast<int>(std::max<qint64>(N, 1)) + 1);
        }
        // When the estimate is 0 or less, N stays 0 and the grid keeps only its header.
        g->setToolTip(QString::number(N) + modFunctions::funLoadResString(10303));
        g->showEnd();
    });
}

// Appends one chart row per session in date_start order; the chart is hidden while it fills.
void subFillSessionLines() {
    using namespace journals;
    SessionChart* chart = resultGrids().chart;
    // Visibility is taken before hide(), so showAgain shows the chart only if it was showing;
    // updateLayout runs either way.
    const bool wasVisible = chart && chart->isVisibleTo(chart->parentWidget());
    const auto showAgain = [&] {
        if (!chart) return;
        chart->updateLayout();
        if (wasVisible) chart->show();
    };
    guardRaise(QStringLiteral("modStats.subFillSessionLinesError"), [&] {
        if (!blnDBOpen || !chart) return;
        // Hidden while it is filled; shown again on every way out.
        struct ShowAgain {
            std::function<void()> f;
            ~ShowAgain() { f(); }
        } again{showAgain};
        chart->hide();
        chart->clear();
        JournalCursor& q = requireQuery(sessionQuery);
        const qint64 N = q.count();
        if (N > 0) {
            q.rewind();
            chart->reserve(static_cast<size_t>(N));
            const int startHour = chart->startHour(), hours = chart->hours();
            bool shade = false;
            double origin = -1;
            qint64 i = 0;
            CursorPump pump(q);
            while (i < N && q.next()) {
                ++i;
                SessionChart::Row row;
                const double start = q.real(Start);
                // For a start of 45000.75 with startHour 6, the origin is 45000.25; each new start
                // day gives a new origin and flips the shade, so consecutive days alternate.
                const double graphOrigin = std::floor(start) + startHour / 24.0;
                if (graphOrigin != origin) {
                    shade = !shade;
                    origin = graphOrigin;
                }
                row.day = std::floor(start);
                row.windowShade = shade;
                // Without an end time, the session is drawn as lasting its connected, disconnected
                // and off-peak times added together.
                const double end = q.isNull(End) ? start + q.real(Connected) + q.real(Disconnected) + q.real(OffPeak) : q.real(End);
                // When chartBar returns no bar, the row is appended with its default columns, so
                // the rows still match the sessions one for one.
                if (const auto bar = chartBar(start, end, startHour, hours)) {
                    row.firstCol = static_cast<qint16>(bar->first);
                    row.lastCol = static_cast<qint16>(bar->last);
                }
                chart->appendRow(row);
                if (stoppedAfterRow(pump)) return;
                setRowProgress(i, N, 0.8);
            }
        }
    });
}

}  // namespace modStats
