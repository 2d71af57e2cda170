// Timings of the card and member dialogs on an encrypted database in a
// temporary folder, each beside a bare baseline measured in the same run on
// the same file (the SQLite C API).
//
//   build/bench/bench_dialogs_bench [cards]      (default 10000)
//
// 1. A batch of ready cards recharged with a tariff, into a database of
//    100,000 cards, on card sheets of 10 a page: the whole batch (numbers,
//    rows, income, events, pages flushed to the disk, the event loop after
//    each slice of cards) beside the same rows written by a plain
//    prepared-statement loop with a transaction per card. Goals: within 3x
//    the baseline and under 10 s; a 500 ms timer never more than 100 ms late
//    meanwhile.
// 2. The history window of a card with 20,000 sessions and 100,000 visited
//    pages (and as many rows of other cards): the three tabs filled, beside the
//    same rows read by a plain loop. Goal: under 2 s.
#include "bench_support.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/program_switches.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "dialogs/card_batch.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "server/recharge_selection.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"
#include "raw_connection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <functional>
#include <sqlite3.h>

using bench::Raw;

namespace {

constexpr double kHour = 1.0 / 24;
constexpr qint32 kHistoryCard = 555556;  // not among the cards filled below

double msOf(const std::function<void()>& body) {
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e6;
}

void fillCards(int count) {
    sqlite::Transaction tr(dbMain);
    for (int i = 0; i < count; ++i)
        dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_creation, date_expiry) VALUES (?, ?, -1, 45000, 50000)"),
                   100000 + i * 8 + 3, kHour);
    dbMain.run(QStringLiteral("INSERT INTO cards (ID, time_credit, active, date_creation, date_expiry) VALUES (?, 1, -1, 45000, 50000)"),
               kHistoryCard);
    tr.commit();
}

// The rows one recharged ready card is made of, by plain statements: the
// number drawn and checked, the card, its event, the income row, its event
// and the card's recharge, one transaction per card.
double bareBatch(Raw& raw, int cards) {
    sqlite3_stmt* takenCard = raw.prepare("SELECT 1 FROM cards WHERE ID = ?");
    sqlite3_stmt* takenPending = raw.prepare("SELECT 1 FROM cards_pending WHERE ID = ?");
    sqlite3_stmt* takenLogin = raw.prepare("SELECT 1 FROM clients WHERE login = ?");
    sqlite3_stmt* card = raw.prepare("INSERT INTO cards (ID, active, date_creation, comment, type) VALUES (?, -1, ?, '', '')");
    sqlite3_stmt* event = raw.prepare("INSERT INTO events (Type, session_id, card_id, client_login, income_id, date_stamp, Label) "
                                      "VALUES (?, 0, ?, NULL, ?, ?, ?)");
    sqlite3_stmt* income = raw.prepare("INSERT INTO journ_income (Type, card_id, income, date_stamp, Time, Label, paid, login, "
                                       "unlimited_play) VALUES (2, ?, 25, ?, ?, 'เพิ่มเวลา: 01:00:00 One hour', -1, 'op', 0)");
    sqlite3_stmt* update = raw.prepare("UPDATE cards SET date_expiry = ?, unlimited_play = 0, time_credit = ? WHERE ID = ?");
    const auto step = [](sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    const auto taken = [&](qint32 n) {
        for (sqlite3_stmt* s : {takenCard, takenPending}) {
            sqlite3_bind_int(s, 1, n);
            const bool row = sqlite3_step(s) == SQLITE_ROW;
            sqlite3_reset(s);
            if (row) return true;
        }
        const QByteArray text = QByteArray::number(n);
        sqlite3_bind_text(takenLogin, 1, text.constData(), -1, SQLITE_TRANSIENT);
        const bool row = sqlite3_step(takenLogin) == SQLITE_ROW;
        sqlite3_reset(takenLogin);
        return row;
    };
    const QByteArray label = QStringLiteral("เพิ่มคูปอง").toUtf8();
    const double ms = msOf([&] {
        for (int i = 0; i < cards; ++i) {
            qint32 n = 0;
            do n = static_cast<qint32>(QRandomGenerator::system()->bounded(100000, 1000000));
            while (taken(n));
            const double now = appclock::nowDay();
            raw.exec("SAVEPOINT card");
            sqlite3_bind_int(card, 1, n);
            sqlite3_bind_double(card, 2, 45000);
            step(card);
            sqlite3_bind_int(event, 1, 21);
            sqlite3_bind_int(event, 2, n);
            sqlite3_bind_int(event, 3, 0);
            sqlite3_bind_double(event, 4, now);
            sqlite3_bind_text(event, 5, label.constData(), -1, SQLITE_STATIC);
            step(event);
            sqlite3_bind_int(income, 1, n);
            sqlite3_bind_double(income, 2, now);
            sqlite3_bind_double(income, 3, kHour);
            step(income);
            sqlite3_bind_int(event, 1, 20);
            sqlite3_bind_int(event, 3, static_cast<int>(sqlite3_last_insert_rowid(raw.db)));
            step(event);
            sqlite3_bind_double(update, 1, now + 30);
            sqlite3_bind_double(update, 2, kHour);
            sqlite3_bind_int(update, 3, n);
            step(update);
            raw.exec("RELEASE card");
        }
    });
    for (sqlite3_stmt* s : {takenCard, takenPending, takenLogin, card, event, income, update}) sqlite3_finalize(s);
    return ms;
}

void fillHistory(int sessions, int pages) {
    sqlite::Transaction tr(dbMain);
    for (int i = 0; i < sessions; ++i)
        for (const qint32 card : {kHistoryCard, kHistoryCard + 1})
            dbMain.run(QStringLiteral("INSERT INTO journ_sessions (date_start, date_end, type, card_id, workstation_name, "
                                      "time_connected, time_disconnected, time_connected_offpeak) VALUES (?, ?, 2, ?, ?, ?, ?, ?)"),
                       45001 + i * 0.01, 45001 + i * 0.01 + 0.005, card, QStringLiteral("PC-%1").arg(i % 40, 2, 10, QLatin1Char('0')),
                       0.004, 0.0005, i % 3 == 0 ? 0.0005 : 0.0);
    for (int i = 0; i < pages; ++i)
        for (const qint32 card : {kHistoryCard, kHistoryCard + 1})
            dbMain.run(QStringLiteral("INSERT INTO urls (session_id, card_id, workstation_name, hWnd, date_stamp, title, url) "
                                      "VALUES (1, ?, 'PC-01', 0, ?, ?, ?)"),
                       card, 45001 + i * 0.002, QStringLiteral("Page %1 of a site").arg(i),
                       QStringLiteral("https://www.example.org/section/%1/article.html").arg(i));
    for (int i = 0; i < 200; ++i)
        dbMain.run(QStringLiteral("INSERT INTO journ_income (Type, card_id, income, date_stamp, Time, Label, paid) "
                                  "VALUES (2, ?, 25, ?, ?, 'recharge', -1)"),
                   kHistoryCard, 45001 + i, kHour);
    tr.commit();
}

// The same rows read forward into plain values, as a loop without a window would.
double bareHistory(Raw& raw) {
    return msOf([&] {
        double sum = 0;
        qint64 bytes = 0;
        const auto readAll = [&](const char* sql) {
            sqlite3_stmt* s = raw.prepare(sql);
            sqlite3_bind_int(s, 1, kHistoryCard);
            sqlite3_bind_double(s, 2, 45000);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(s); ++c) {
                    if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                        const auto* p = reinterpret_cast<const char16_t*>(sqlite3_column_text16(s, c));
                        bytes += QString::fromUtf16(p, sqlite3_column_bytes16(s, c) / 2).size();
                    } else {
                        sum += sqlite3_column_double(s, c);
                    }
                }
            }
            sqlite3_finalize(s);
        };
        readAll("SELECT * FROM journ_income WHERE card_id = ? AND Type = 2 AND date_stamp >= ? ORDER BY ID");
        readAll("SELECT * FROM journ_sessions WHERE card_id = ? AND date_start >= ? ORDER BY date_start");
        readAll("SELECT * FROM urls WHERE card_id = ? AND date_stamp >= ? ORDER BY date_stamp");
        if (sum < 0 || bytes < 0) std::printf("?\n");
    });
}

}  // namespace

int run(int argc, char** argv);

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        return run(argc, argv);
    } catch (const AppError& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.description));
        return 1;
    }
}

int run(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cards = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    TempEnv env;
    TestDatabase db(env);
    if (!db.open()) {
        std::fprintf(stderr, "database does not open\n");
        return 1;
    }
    modFunctions::subGetSystemSettings();
    intEventLevel = 10;
    objCurrentUser.login = QStringLiteral("op");
    std::printf("filling the tables (100000 cards)...\n");
    fillCards(100000 - 1);
    Raw raw(db);

    // 1. The batch, on sheets of ten.
    const QString folder = env.dataFolder() + QStringLiteral("/bench sheets");
    QDir().mkpath(folder);
    {
        QFile t(folder + QStringLiteral("/card_template.html"));
        t.open(QIODevice::WriteOnly);
        t.write(dialogs::defaultCardTemplate());
    }
    dialogs::BatchChoices choices;
    choices.recharge = true;
    choices.quantity = cards;
    choices.sheets = true;
    choices.templatePath = folder + QStringLiteral("/card_template.html");
    choices.tariff = {1, kHour, 25, 30, 1, false, QStringLiteral("One hour")};
    double batchMs = 0;
    qint64 lateness = 0;
    int pages = 0;
    {
        bench::LatenessProbe probe;
        probe.start();
        batchMs = msOf([&] {
            dialogs::CardBatch batch(choices, appclock::nowDay());
            batch.begin();
            batch.run([] { QCoreApplication::processEvents(); });
            pages = static_cast<int>(batch.output()->pages().size());
        });
        lateness = probe.stop();
    }
    const double bareMs = bareBatch(raw, cards);
    char what[128];
    std::snprintf(what, sizeof what, "batch of %d recharged ready cards, %d pages", cards, pages);
    bench::print(what, batchMs, bareMs, "ratio <= 3, < 10000 ms");
    std::printf("%-52s %9lld ms   (goal <= 100 ms)\n", "500 ms timer, worst lateness during the batch", static_cast<long long>(lateness));

    // 2. The history window.
    std::printf("filling the history (20000 sessions, 100000 pages of the card, as many of another)...\n");
    fillHistory(20000, 100000);
    auto card = std::make_shared<clsCard>();
    card->ID = kHistoryCard;
    card->DateCreation = 45000;
    objSelectedCard = card;
    double historyMs = 0;
    int rows = 0;
    {
        frmCardHistory window;
        window.subSetHistoryType(1);
        historyMs = msOf([&] {
            window.show();
            while (!window.activated()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QCoreApplication::processEvents();
        });
        rows = window.fxgSessions->rows() + window.fxgURLs->rows() + window.fxgRecharges->rows();
    }
    const double bareHistoryMs = bareHistory(raw);
    std::snprintf(what, sizeof what, "history window, three tabs (%d grid rows)", rows);
    bench::print(what, historyMs, bareHistoryMs, "< 2000 ms");
    return 0;
}
