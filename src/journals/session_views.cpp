// The session list, the visited-URL list and the session chart: each reads
// the run's query forward once and writes its grid row by row.
#include "core/app_error.h"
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
enum SessionColumn { Start, End, Type, Card, Client, Workstation, Connected, OffPeak, Disconnected, Operator };
enum UrlColumn { Stamp, UrlWorkstation, UrlCard, UrlClient, Title, Url };

std::unique_ptr<JournalCursor> sessionQuery, urlQuery;

JournalCursor& requireQuery(std::unique_ptr<JournalCursor>& query) {
    if (!query) throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
    return *query;
}

double orZero(const JournalCursor& q, int column) { return q.isNull(column) ? 0.0 : q.real(column); }

// Column 1 of the session list: the customer by the session's type.
void writeCustomer(FlexGrid* g, int row, const JournalCursor& q) {
    if (q.isNull(Type)) return;
    switch (q.integer(Type)) {
    case 2: g->setNumber(row, 1, static_cast<double>(q.integer(Card))); break;
    case 4: g->setTextMatrix(row, 1, q.text(Client)); break;
    case 3: g->setTextMatrix(row, 1, modFunctions::funLoadResString(10622)); break;
    case 1: g->setTextMatrix(row, 1, modFunctions::funLoadResString(10313)); break;
    case 5: g->setTextMatrix(row, 1, modFunctions::funLoadResString(10986)); break;
    default: break;
    }
}
}  // namespace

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

void openUrlQuery(double first, double last) {
    RowFilter f;
    f.addDays(QStringLiteral("date_stamp"), first, last);
    urlQuery = std::make_unique<JournalCursor>(
        QStringLiteral("urls"),
        QStringList{QStringLiteral("date_stamp"), QStringLiteral("workstation_name"), QStringLiteral("card_id"),
                    QStringLiteral("client_login"), QStringLiteral("title"), QStringLiteral("url")},
        QStringLiteral("date_stamp"), QStringLiteral("ID"), f);
    urlQuery->count();
}

void closeQueries() {
    sessionQuery.reset();
    urlQuery.reset();
}

}  // namespace journals

namespace modStats {

void subFillSessionList() {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subFillSessionListError"), [&] {
        FlexGrid* g = resultGrids().sessions;
        if (!blnDBOpen || !g) return;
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
            while (i < N && q.next()) {
                ++i;
                const double connected = orZero(q, Connected), disconnected = orZero(q, Disconnected), offPeak = orZero(q, OffPeak);
                const double total = connected + disconnected + offPeak;
                g->setNumber(i, 0, q.real(Start));
                writeCustomer(g, i, q);
                g->setTextMatrix(i, 2, q.text(Workstation));
                g->setNumber(i, 3, total);
                sumTotal += total;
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
                g->setTextMatrix(i, 10, q.text(Operator));
                if (yieldAndStopped()) return;
                setProgress(1.0 / N * i, 0.2 / N * i + 0.4);
            }
            const int total = static_cast<int>(N) + 1, average = static_cast<int>(N) + 2;
            g->setClosingRow(total, QPalette::Dark,
                             modFunctions::funLoadResString(10387) + QStringLiteral(" (") + QString::number(N) +
                                 modFunctions::funLoadResString(10410) + u')');
            g->setNumber(total, 3, sumTotal);
            g->setNumber(total, 4, sumConnected);
            g->setNumber(total, 6, sumDisconnected);
            g->setNumber(total, 8, sumOffPeak);
            if (sumTotal != 0) {
                g->setNumber(total, 5, share(sumConnected, sumTotal));
                g->setNumber(total, 7, share(sumDisconnected, sumTotal));
                g->setNumber(total, 9, share(sumOffPeak, sumTotal));
            }
            g->setClosingRow(average, QPalette::Button, modFunctions::funLoadResString(10388));
            g->setNumber(average, 3, sumTotal / static_cast<double>(N));
            if (nConnected) g->setNumber(average, 4, sumConnected / static_cast<double>(nConnected));
            if (nDisconnected) g->setNumber(average, 6, sumDisconnected / static_cast<double>(nDisconnected));
            if (nOffPeak) g->setNumber(average, 8, sumOffPeak / static_cast<double>(nOffPeak));
        }
        g->showEnd();
    });
}

void subFillURLList() {
    using namespace journals;
    guardRaise(QStringLiteral("modStats.subFillURLListError"), [&] {
        FlexGrid* g = resultGrids().urls;
        if (!blnDBOpen || !g) return;
        g->cutToOneRow();
        JournalCursor& q = requireQuery(urlQuery);
        const qint64 N = q.count();
        if (N > 0) {
            q.rewind();
            if (!growRows(g, static_cast<int>(N) + 1, &blnStatsStop)) return;
            g->setEnabled(true);
            int i = 0;
            while (i < N && q.next()) {
                ++i;
                g->setNumber(i, 0, q.real(Stamp));
                g->setTextMatrix(i, 1, q.text(UrlWorkstation));
                const qint64 card = q.isNull(UrlCard) ? 0 : q.integer(UrlCard);
                if (card == 0) g->setTextMatrix(i, 2, q.text(UrlClient));
                else g->setNumber(i, 2, static_cast<double>(card));
                g->setTextMatrix(i, 3, q.text(Title));
                g->setTextMatrix(i, 4, q.text(Url));
                if (yieldAndStopped()) return;
                setProgress(1.0 / N * i, 0.2 / N * i + 0.6);
            }
        }
        g->setToolTip(QString::number(N) + modFunctions::funLoadResString(10303));
        g->showEnd();
    });
}

void subFillSessionLines() {
    using namespace journals;
    SessionChart* chart = resultGrids().chart;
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
            while (i < N && q.next()) {
                ++i;
                SessionChart::Row row;
                const double start = q.real(Start);
                const double graphOrigin = std::floor(start) + startHour / 24.0;
                if (graphOrigin != origin) {
                    shade = !shade;
                    origin = graphOrigin;
                }
                row.day = std::floor(start);
                row.windowShade = shade;
                const double end = q.isNull(End) ? start + orZero(q, Connected) + orZero(q, Disconnected) + orZero(q, OffPeak)
                                                 : q.real(End);
                if (const auto bar = chartBar(start, end, startHour, hours)) {
                    row.firstCol = static_cast<qint16>(bar->first);
                    row.lastCol = static_cast<qint16>(bar->last);
                }
                chart->appendRow(row);
                if (yieldAndStopped()) return;
                setProgress(1.0 / N * i, 0.2 / N * i + 0.8);
            }
        }
    });
}

}  // namespace modStats
