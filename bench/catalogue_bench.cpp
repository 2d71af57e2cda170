// Timings of the card, member, pending-card and goods lists and of the
// counter sale, on the real main window (offscreen, the cards page shown) and
// an encrypted database of 100,000 cards, 100,000 members, 10,000 pending
// cards and 1,000 articles in a temporary folder. Each line beside its goal;
// the refill and the sale also beside a bare baseline measured in the same
// run on the same file (the SQLite C API), with the ratio.
//
//   build/bench/bench_catalogue_bench [--refills] [cards]      (default 100000)
//
// --refills runs only the refills of the card and member lists, their bare
// reads and the refill after an insert: short enough for callgrind, where each
// line is dumped on its own (the five runs of a median together, each refill
// after an insert apart):
//   valgrind --tool=callgrind --dump-instr=no build/bench/bench_catalogue_bench --refills
//   callgrind_annotate callgrind.out.<pid>.<n>      (one file per line)
//
// Goals: first fill under 1 s per list; an unchanged refill within 2x a bare
// prepared-statement read of the same columns into records; a refill after a
// card inserted at the top under 1 s; the longest gap of a 10 ms timer during
// a refill that lets events run under 50 ms; the pending grid under 300 ms;
// the goods under 50 ms; one counter sale under 5 ms.
#include "bench_support.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "core/program_switches.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/catalogue_lists.h"
#include "shell/frm_main.h"
#include "shell/shell.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"
#include "raw_connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <sqlite3.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

double msOf(const std::function<void()>& body) {
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e6;
}

double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        times.push_back(msOf(body));
    }
    return bench::median(times);
}

// Under callgrind, the instructions of the body alone, dumped under its name.
template <class F>
auto counted(const char* name, F&& body) {
    CALLGRIND_ZERO_STATS;
    auto result = body();
    CALLGRIND_DUMP_STATS_AT(name);
    return result;
}

void line(const char* what, double ms, double goalMs) {
    std::printf("%-60s %9.3f ms   goal < %.0f ms: %s\n", what, ms, goalMs, ms < goalMs ? "met" : "MISSED");
}

// The longest gap between ticks of a 10 ms timer while the body runs and
// while the event loop finishes what it left (50 ms more).
double longestGap(const std::function<void()>& body) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, gap = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        gap = std::max(gap, now - last);
        last = now;
    });
    probe.start();
    last = clock.elapsed();
    body();
    const qint64 end = clock.elapsed() + 50;
    while (clock.elapsed() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    gap = std::max(gap, clock.elapsed() - last);
    return double(gap);
}

using bench::Raw;

QString text(sqlite3_stmt* s, int column) {
    const auto* p = reinterpret_cast<const char16_t*>(sqlite3_column_text16(s, column));
    return p ? QString::fromUtf16(p, sqlite3_column_bytes16(s, column) / 2) : QString();
}

// The same columns into the same records, in key order, without the list.
size_t bareCardRead(Raw& raw) {
    std::vector<std::shared_ptr<clsCard>> records;
    sqlite3_stmt* s = raw.prepare("SELECT ID, time_credit, unlimited_play, date_creation, date_expiry, active, type, comment "
                                  "FROM cards ORDER BY ID");
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto r = std::make_shared<clsCard>();
        r->ID = sqlite3_column_int(s, 0);
        r->TimeCredit = sqlite3_column_double(s, 1);
        r->UnlimitedPlay = sqlite3_column_int(s, 2) != 0;
        r->DateCreation = sqlite3_column_double(s, 3);
        r->DateExpiry = sqlite3_column_double(s, 4);
        r->Active = sqlite3_column_int(s, 5) != 0;
        r->CardType = text(s, 6);
        r->Comment = text(s, 7);
        records.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    return records.size();
}

size_t bareMemberRead(Raw& raw) {
    std::vector<std::shared_ptr<clsClient>> records;
    sqlite3_stmt* s = raw.prepare("SELECT login, passwd, full_name, date_creation, date_expiry, time_credit, active, type, "
                                  "comment, unlimited_play FROM clients ORDER BY login");
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto r = std::make_shared<clsClient>();
        r->login = text(s, 0);
        r->Password = text(s, 1);
        r->FullName = text(s, 2);
        r->DateCreation = sqlite3_column_double(s, 3);
        r->DateExpiry = sqlite3_column_double(s, 4);
        r->TimeCredit = sqlite3_column_double(s, 5);
        r->Active = sqlite3_column_int(s, 6) != 0;
        r->ClientType = static_cast<qint16>(sqlite3_column_int(s, 7));
        r->Comment = text(s, 8);
        r->UnlimitedPlay = sqlite3_column_int(s, 9) != 0;
        records.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    return records.size();
}

// The sale's three statements in a bare transaction.
void bareSale(Raw& raw, int id) {
    sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* income = raw.prepare(
        "INSERT INTO journ_income (Type, income, date_stamp, Label, paid, login) VALUES (3, 12.5, 45000, 'Article 1 x 1', -1, 'op')");
    sqlite3_step(income);
    sqlite3_finalize(income);
    const sqlite3_int64 row = sqlite3_last_insert_rowid(raw.db);
    sqlite3_stmt* event = raw.prepare("INSERT INTO events (Type, session_id, card_id, client_login, income_id, date_stamp, "
                                      "Label) VALUES (30, 0, 0, NULL, ?, 45000, 'sale')");
    sqlite3_bind_int64(event, 1, row);
    sqlite3_step(event);
    sqlite3_finalize(event);
    sqlite3_stmt* stock = raw.prepare("UPDATE services SET Stock = Stock - 1 WHERE ID = ?");
    sqlite3_bind_int(stock, 1, id);
    sqlite3_step(stock);
    sqlite3_finalize(stock);
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
}

void fillTables(int cards) {
    sqlite::Transaction tr(dbMain);
    for (int i = 0; i < cards; ++i) {
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_expiry, date_creation, unlimited_play, "
                                  "comment, type) VALUES (?, ?, ?, 50000, 45000, ?, ?, '')"),
                   200000 + 7 * i, (i % 97) / 24.0, i % 13 != 0, i % 50 == 0, i % 10 == 0 ? QStringLiteral("regular") : QString());
        dbMain.run(QStringLiteral("INSERT INTO clients (login, passwd, full_name, time_credit, active, date_expiry, "
                                  "date_creation, unlimited_play, type, comment) VALUES (?, 'pw', ?, ?, -1, 50000, 45000, 0, 0, '')"),
                   QStringLiteral("member%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Member %1").arg(i), (i % 89) / 24.0);
    }
    for (int i = 0; i < 10000; ++i)
        dbMain.run(QStringLiteral("INSERT INTO cards_pending (ID, time_credit, price, validity, validity_type, caption, type, "
                                  "comment, unlimited_play) VALUES (?, ?, 40, 30, 1, '2 hours', '', '', ?)"),
                   100000 + i, 2.0 / 24, i % 20 == 0);
    for (int i = 0; i < 1000; ++i)
        dbMain.run(QStringLiteral("INSERT INTO services (Label, Price, Stock, stock_mode, stock_min_alert) VALUES (?, 12.5, ?, 1, 5)"),
                   QStringLiteral("Article %1").arg(i, 4, 10, QLatin1Char('0')), 1000000);
    tr.commit();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool refillsOnly = argc > 1 && QByteArray(argv[1]) == "--refills";
    const int cardsArg = refillsOnly ? 2 : 1;
    const int cards = argc > cardsArg ? std::max(1000, std::atoi(argv[cardsArg])) : 100000;
    TempEnv env;
    TestDatabase db(env);
    if (!db.open()) {
        std::fprintf(stderr, "database does not open\n");
        return 1;
    }
    modFunctions::subGetSystemSettings();
    modFunctions::subGetUserSettings();
    intEventLevel = 10;
    objCurrentUser.login = QStringLiteral("op");
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessCardCreation = true;
    std::printf("filling the tables (%d cards, %d members, 10000 pending cards, 1000 articles)...\n", cards, cards);
    fillTables(cards);
    Raw raw(db);

    frmMain window;
    window.Form_Load();
    window.resize(1280, 900);
    window.show();
    modFunctions::subInitViews();
    window.mnuFunctions_Click(2);
    modFunctions::subInitCards();
    modFunctions::subInitClients();
    modFunctions::subInitServices();
    QCoreApplication::processEvents();
    catalogue::Controls& c = *catalogue::ui();
    // Every refill measured is the benchmark's own: the lists' refresh timers
    // would start one inside a run that lasts their interval (a loaded
    // machine, callgrind).
    c.tmrCrdRefresh->setEnabled(false);
    c.tmrCliRefresh->setEnabled(false);

    const int runs = 5;
    const auto clearCards = [&] {
        colCards.clear();
        c.fxgCards->setRows(1);
        QCoreApplication::processEvents();
    };
    const auto clearMembers = [&] {
        colClients.clear();
        c.fxgClients->setRows(1);
        QCoreApplication::processEvents();
    };
    if (refillsOnly) {
        modFunctions::subFillClients(true);
    } else {
        line("first fill of the card list (events run)", medianMs(runs, clearCards, [] { modFunctions::subFillCards(true); }), 1000);
        window.mnuFunctions_Click(3);
        line("first fill of the member list (events run)", medianMs(runs, clearMembers, [] { modFunctions::subFillClients(true); }), 1000);
        window.mnuFunctions_Click(2);
    }
    modFunctions::subFillCards(true);

    const double refill = counted("card-refill", [] { return medianMs(runs, [] {}, [] { modFunctions::subFillCards(true); }); });
    const double bare = counted("card-bare", [&] { return medianMs(runs, [] {}, [&] { bareCardRead(raw); }); });
    bench::print("unchanged refill of the card list vs bare read", refill, bare, "ratio < 2");
    const double memberRefill =
        counted("member-refill", [] { return medianMs(runs, [] {}, [] { modFunctions::subFillClients(true); }); });
    const double memberBare = counted("member-bare", [&] { return medianMs(runs, [] {}, [&] { bareMemberRead(raw); }); });
    bench::print("unchanged refill of the member list vs bare read", memberRefill, memberBare, "ratio < 2");

    // A card whose number sorts first shifts every row: all are redrawn.
    std::vector<double> topTimes, gaps;
    for (int i = 0; i < runs; ++i) {
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, active) VALUES (100000, -1)"));
        gaps.push_back(longestGap([&] {
            topTimes.push_back(counted("card-refill-after-insert", [] { return msOf([] { modFunctions::subFillCards(true); }); }));
        }));
        dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID = 100000"));
        modFunctions::subFillCards(true);
    }
    line("refill after a card inserted at the top", bench::median(topTimes), 1000);
    line("longest gap of a 10 ms timer during that refill", *std::max_element(gaps.begin(), gaps.end()), 50);
    if (refillsOnly) return 0;
    clearCards();
    line("longest gap of a 10 ms timer during a first fill",
         longestGap([] { modFunctions::subFillCards(true); }), 50);

    line("pending-card grid (10000 rows)", medianMs(runs, [] {}, [] { modFunctions::subFillCardsPending(); }), 300);
    window.mnuFunctions_Click(4);
    line("goods list (1000 articles)", medianMs(runs, [] {}, [] { modFunctions::subFillServices(); }), 50);

    // One counter sale of article 1, quantity 1.
    c.fxgServices->setRow(1);
    countersale::fxgServices_RowColChange();
    std::vector<double> sales, bareSales;
    for (int i = 0; i < 21; ++i) {
        c.txtServicesControlsQuantity->setText(QStringLiteral("1"));
        sales.push_back(msOf([] { countersale::cmdServicesCollect_Click(); }));
        bareSales.push_back(msOf([&] { bareSale(raw, colServices.at(1)->ID); }));
    }
    bench::print("one counter sale vs its statements in a bare transaction", bench::median(sales),
                 bench::median(bareSales), "< 5 ms");
    return 0;
}
