// Timings of the journals over a year of a busy café, each beside a bare
// baseline measured in the same run: the same rows read by a plain
// prepared-statement loop on the SQLite C API.
//
//   build/bench/bench_journals_bench [runs] [rows] [views]
//       default 1 run of each over 1,000,000 rows of each journal (the
//       median of `runs`, for each figure and its bare loop alike); fewer
//       rows for a profile (valgrind --tool=callgrind); `views` what to
//       run: the session views by number (1 per-day to 5 chart), i for
//       the income journal and its export and p for the printout of the URL
//       list up to its page-count question, answered No (with 4; default
//       12345i). Instructions of a view (its run command; each view runs
//       twice, the second time stopped half-way, each dumped apart), then
//       of its bare loop:
//         valgrind --tool=callgrind --collect-atstart=no
//           --toggle-collect='SessionJournalTab::cmdSessionFilter_Click()'
//           --dump-after='SessionJournalTab::cmdSessionFilter_Click()'
//           bench_journals_bench 1 200000 4
//         valgrind --tool=callgrind --collect-atstart=no
//           --toggle-collect='*bareRead*lambda*_M_invoke*' bench_journals_bench 1 200000 4
//   build/bench/bench_journals_bench --write FILE [sessions]
//       writes the generated database (plain SQLite, schema 40) to FILE for
//       a trial of the program by hand, and ends
//
// The database (1,000,000 sessions, 2,000,000 events, 1,000,000 visited
// pages, 1,000,000 income rows over 365 days) is generated under /tmp by
// journals_generator.h and removed at the end. Goals: per-day statistics
// and attendance under 5 s each; session list, URL list and chart under
// 10 s each; income fill and its export under 10 s each; the session list,
// URL list, chart, income fill and export within twice their bare loops;
// the 500 ms state timer never more than 100 ms late during a run (nor any
// stall of the event loop over 100 ms); Stop, pressed half-way through a
// view, answered (the run over) within 50 ms. Peak memory is printed.
#include "core/clock.h"
#include "core/constants.h"
#include "core/user.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "journals/exports.h"
#include "journals/flex_grid.h"
#include "journals/frm_stats_progress.h"
#include "journals/journal_hooks.h"
#include "journals/printing.h"
#include "journals/session_chart.h"
#include "journals/stats.h"
#include "journals_fixture.h"
#include "journals_generator.h"
#include "bench_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

// Wall-clock and processor time of the main thread, in milliseconds: on a
// shared machine the processor time is the steadier figure.
struct Timing {
    double wall = 0, cpu = 0;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Timing timed(const std::function<void()>& body) {
    QElapsedTimer t;
    const double cpu = threadCpuMs();
    t.start();
    body();
    return {t.nsecsElapsed() / 1e6, threadCpuMs() - cpu};
}

Timing median(int runs, const std::function<void()>& body) {
    std::vector<Timing> times;
    for (int i = 0; i < runs; ++i) times.push_back(timed(body));
    std::sort(times.begin(), times.end(), [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
    return times[times.size() / 2];
}

double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// The bare side: a plain loop over the rows on the same connection (never
// inlined, so that a profile can count it apart).
[[gnu::noinline]] Timing bareRead(const char* sql, double from, double to) {
    sqlite3* db = dbMain.handle();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    double sum = 0;
    qint64 bytes = 0;
    const Timing t = timed([&] {
        sqlite3_bind_double(s, 1, from);
        sqlite3_bind_double(s, 2, to);
        const int w = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < w; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT) bytes += sqlite3_column_bytes(s, c);
                else sum += sqlite3_column_double(s, c);
            }
    });
    sqlite3_finalize(s);
    if (sum < 0 && bytes < 0) std::printf("?");
    return t;
}

// How long a run goes on after Stop is pressed (the wait for a turn of the
// event loop and the end of the run), pressed `afterMs` into the run; -1 when
// the run was over first.
double stopAnsweredMs(const std::function<void()>& run, double afterMs) {
    QElapsedTimer clock;
    clock.start();
    bool pressed = false;
    QTimer press;
    press.setSingleShot(true);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (frmStatsProgress* p = frmStatsProgress::current()) {
            pressed = true;
            p->cmdStop->click();
        }
    });
    press.start(static_cast<int>(afterMs));
    run();
    return pressed ? std::max(0.0, clock.nsecsElapsed() / 1e6 - afterMs) : -1;
}

// stopMs: -2 when Stop is not measured.
void report(const char* what, const Timing& ours, const Timing& bare, double goalMs, double maxRatio, qint64 lateMs, qint64 stallMs,
            double stopMs = -2) {
    const bool met = ours.wall < goalMs && (maxRatio == 0 || ours.wall <= maxRatio * bare.wall) && lateMs <= 100 && stallMs <= 100 &&
                     stopMs <= 50;
    std::printf("%-30s %6.0f ms (cpu %6.0f)   bare %6.0f ms (cpu %6.0f)   ratio %4.1f (cpu %4.1f)   goal < %5.0f ms: %-6s   "
                "timer late %4lld ms   longest stall %4lld ms   ",
                what, ours.wall, ours.cpu, bare.wall, bare.cpu, bare.wall > 0 ? ours.wall / bare.wall : 0.0,
                bare.cpu > 0 ? ours.cpu / bare.cpu : 0.0, goalMs, met ? "met" : "MISSED", static_cast<long long>(lateMs),
                static_cast<long long>(stallMs));
    if (stopMs >= 0) std::printf("Stop answered in %3.0f ms   ", stopMs);
    else if (stopMs > -2) std::printf("Stop not pressed in time   ");
    std::printf("peak %4.0f MB\n", peakMb());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const bool writeOnly = argc > 2 && QByteArray(argv[1]) == "--write";
    const int runs = !writeOnly && argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const QByteArray views = !writeOnly && argc > 3 ? QByteArray(argv[3]) : QByteArray("12345i");

    TempEnv env;
    TestDatabase testDb(env, QString());
    // Made without a key: a plain file that the bare side, and a trial of the program, open as well.
    modFunctionsDB::funCreateDatabase(testDb.path(), QString());
    if (!testDb.open()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    const QDate first(2024, 1, 1);
    const double firstDay = toDayNumber(QDateTime(first, QTime(0, 0)));
    QElapsedTimer generation;
    generation.start();
    benchdata::Sizes sizes;
    if (argc > (writeOnly ? 3 : 2)) {
        sizes.sessions = std::max<qint64>(365, std::atoll(argv[writeOnly ? 3 : 2]));
        sizes.urls = sizes.income = sizes.sessions;
    }
    benchdata::generate(sizes, firstDay);
    std::printf("database %s generated in %.0f s\n", qPrintable(testDb.path()), generation.elapsed() / 1000.0);
    if (writeOnly) {
        testDb.close();
        QFile::remove(QString::fromLocal8Bit(argv[2]));
        const bool copied = QFile::copy(testDb.path(), QString::fromLocal8Bit(argv[2]));
        std::printf("%s %s\n", copied ? "written to" : "could not write", argv[2]);
        return copied ? 0 : 1;
    }

    const QDate last = first.addDays(364);
    appclock::setNow(QDateTime(last.addDays(1), QTime(12, 0)));
    objCurrentUser.login = QStringLiteral("op1");
    objCurrentUser.AccessJournals = true;
    lngWorkstationCount = 150;
    conConstRecord.srvMaxNumWksns = 150;
    arrStatsTimeIntervals = QStringList{QStringLiteral("0.5")};
    strDefaultPrinterName = QStringLiteral("PDF");
    JournalWindow w;
    w.window.show();
    w.sessionTab->subInitSessions(true);
    w.session.optSessionFilter[6]->setChecked(true);
    w.session.dtpSessionStartDate->setDate(first);
    w.session.dtpSessionEndDate->setDate(last);
    const double from = firstDay, to = firstDay + 365;
    bench::LatenessProbe probe;
    std::printf("%lld MB after generation\n", static_cast<long long>(peakMb()));

    const auto view = [&](int k) {
        for (int i = 1; i <= 5; ++i) w.session.chkSessStatType[i]->setChecked(i == k);
        return [&w] { w.session.cmdSessionFilter->click(); };
    };
    struct Stage {
        const char* name;
        int viewIndex;
        double goal;
        double maxRatio;  // 0: none
        std::vector<const char*> bare;
    };
    const Stage stages[] = {
        {"per-day statistics", 1, 5000, 0,
         {"SELECT Type, date_stamp, session_id, income_id, card_id FROM events WHERE date_stamp >= ? AND date_stamp < ? ORDER BY date_stamp",
          "SELECT date_start, time_connected, time_connected_offpeak, time_disconnected FROM journ_sessions WHERE date_start >= ? AND "
          "date_start < ?"}},
        {"attendance", 2, 5000, 0,
         {"SELECT date_start, date_end, time_connected, time_disconnected, time_connected_offpeak FROM journ_sessions WHERE date_start >= ? "
          "AND date_start < ?"}},
        {"session list", 3, 10000, 2,
         {"SELECT date_start, date_end, type, card_id, client_login, workstation_name, time_connected, time_connected_offpeak, "
          "time_disconnected, login FROM journ_sessions WHERE date_start >= ? AND date_start < ? ORDER BY date_start, ID"}},
        {"URL list", 4, 10000, 2,
         {"SELECT date_stamp, workstation_name, card_id, client_login, title, url FROM urls WHERE date_stamp >= ? AND date_stamp < ? "
          "ORDER BY date_stamp, ID"}},
        {"session chart", 5, 10000, 2,
         {"SELECT date_start, date_end, time_connected, time_disconnected, time_connected_offpeak FROM journ_sessions WHERE date_start >= ? "
          "AND date_start < ? ORDER BY date_start, ID"}},
    };
    for (const Stage& s : stages) {
        if (!views.contains(static_cast<char>('0' + s.viewIndex))) continue;
        const auto run = view(s.viewIndex);
        probe.start();
        const Timing ours = median(runs, run);
        const qint64 late = probe.stop();
        const Timing bare = median(runs, [&] {
            for (const char* sql : s.bare) bareRead(sql, from, to);
        });
        const double stop = stopAnsweredMs(run, ours.wall / 2);
        report(s.name, ours, bare, s.goal, s.maxRatio, late, probe.stall, stop);
    }
    std::printf("rows: per-day %d, attendance %d, sessions %d, URLs %d, chart %zu\n", w.session.fxgSession[1]->rows(),
                w.session.fxgSession[2]->rows(), w.session.fxgSession[3]->rows(), w.session.fxgSession[4]->rows(),
                w.session.chart->rowsData().size());

    if (views.contains('p') && views.contains('4')) {
        // Printing measures every row's texts for the print widths and the
        // rows' heights before it asks whether to print so many pages: the
        // URL list as filled, then with three long page titles and
        // addresses between the rows the screen measures (their columns
        // then wrap, and every row of them is measured for its height).
        FlexGrid* urls = w.session.fxgSession[4];
        const auto printed = [&](const char* what) {
            env.presenter.answer(modMessageManager::kNo);
            probe.start();
            const Timing t = median(1, [&] { modStats::subStatsPrint(urls, QStringLiteral("URLs")); });
            const qint64 late = probe.stop();
            const QString text = env.presenter.last() ? env.presenter.last()->text : QString();
            std::printf("%-30s %6.0f ms (cpu %6.0f)   timer late %4lld ms   longest stall %4lld ms   peak %4.0f MB   %s\n", what, t.wall,
                        t.cpu, static_cast<long long>(late), static_cast<long long>(probe.stall), peakMb(),
                        qPrintable(text.simplified().left(60)));
            std::fflush(stdout);
        };
        printed("URL list print question");
        for (int k = 1; k <= 3; ++k) {
            const int row = urls->rows() * k / 4;
            urls->setTextMatrix(row, 3, QStringLiteral("Title %1 ").arg(row).repeated(12).left(200));
            urls->setTextMatrix(row, 4, QStringLiteral("http://www.example.invalid/%1/").arg(row).repeated(8).left(200));
        }
        printed("  with three long texts");
    }

    if (!views.contains('i')) return 0;
    // The income journal of the year, all types, and its export.
    w.incomeTab->subInitIncome();
    w.income.optIncomeFilter[6]->setChecked(true);
    w.income.dtpStartDate->setDate(first);
    w.income.dtpEndDate->setDate(last);
    const char* incomeSql =
        "SELECT date_stamp, Type, income, Label, paid, login, Time, card_id, client_login, unlimited_play FROM journ_income WHERE "
        "date_stamp >= ? AND date_stamp < ? ORDER BY ID";
    probe.start();
    const Timing fill = median(runs, [&] { w.income.cmdIncomeFilter->click(); });
    const qint64 lateFill = probe.stop();
    report("income journal fill", fill, median(runs, [&] { bareRead(incomeSql, from, to); }), 10000, 2, lateFill, probe.stall);
    std::printf("rows: income %d, total %s\n", w.income.fxgIncome->rows(),
                qPrintable(w.income.fxgIncome->textMatrix(w.income.fxgIncome->rows() - 1, 1)));

    const QString exportPath = env.root() + QStringLiteral("/income.csv");
    journalHooks().chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return exportPath; };
    probe.start();
    const Timing exported = median(runs, [] { modStats::subExportIncome(); });
    const qint64 lateExport = probe.stop(), stallExport = probe.stall;
    // Bare: the same rows read and written as text lines.
    const Timing bareExport = median(runs, [&] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(dbMain.handle(), incomeSql, -1, &s, nullptr);
        sqlite3_bind_double(s, 1, from);
        sqlite3_bind_double(s, 2, to);
        FILE* out = std::fopen(qPrintable(exportPath + QStringLiteral(".bare")), "wb");
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < 10; ++c) std::fprintf(out, "%s,", reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            std::fputs("\r\n", out);
        }
        std::fclose(out);
        sqlite3_finalize(s);
    });
    report("income export", exported, bareExport, 10000, 2, lateExport, stallExport);
    std::printf("export file %.0f MB\n", QFileInfo(exportPath).size() / 1048576.0);
    w.sessionTab.reset();
    w.incomeTab.reset();
    return 0;
}
