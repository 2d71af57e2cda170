/*
 * Builds the widgets that both journal tabs drive and attaches a SessionJournalTab and an
 * IncomeJournalTab to them. It also sets each test's clock, user and globals, and inserts rows
 * into the journal tables. SetUp opens the database and sets the clock, user and globals before it
 * creates the JournalWindow, so the tabs are built over those values; TearDown destroys the window
 * before it resets the hooks, user and clock. The row helpers write through dbMain with positional
 * parameters, and at() and hours() give times as the day numbers and day fractions the journals
 * store.
 */
#include "journals_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "journals/flex_grid.h"
#include "journals/journal_hooks.h"
#include "journals/session_chart.h"
#include "journals/stats.h"
#include "core/user.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

// The first check is queued rather than run here, so it first runs on the next turn of the event
// loop.
EveryTurn::EveryTurn(std::function<bool()> check) : check_(std::move(check)) { post(); }

// The call has this as its context object, so once the EveryTurn is destroyed any queued call is
// dropped; each false result queues one more call, giving one check per turn until it returns
// true.
void EveryTurn::post() {
    QMetaObject::invokeMethod(this, [this] {
        if (!check_()) post();
    }, Qt::QueuedConnection);
}

// Each day, month and time is taken in 2024; at(20, 12) is the moment SetUp fixes as now.
double at(int day, int hour, int minute, int second, int month) {
    return toDayNumber(QDateTime(QDate(2024, month, day), QTime(hour, minute, second)));
}
// A span as a fraction of a day, e.g. hours(2) = 2 / 24 ≈ 0.0833, in the same unit as the
// differences of at() values.
double hours(double h) { return h / 24.0; }

JournalWindow::JournalWindow() {
    auto* functions = new QTabBar(&window);
    for (const char* caption : {"Workstations", "Goods", "บัญชีการใช้งาน", "บัญชีรายได้"}) functions->addTab(QString::fromUtf8(caption));
    // Both control sets share this one tab bar, and its current tab is the third one.
    functions->setCurrentIndex(2);
    session.window = &window;
    session.tbsFunctions = functions;
    income.window = &window;
    income.tbsFunctions = functions;
    // Radio buttons are keyed 0 to 8, one per period option that periodDays takes, so tests can
    // index them by option number.
    for (int i = 0; i <= 8; ++i) {
        session.optSessionFilter.insert(i, new QRadioButton(&window));
        income.optIncomeFilter.insert(i, new QRadioButton(&window));
    }
    session.dtpSessionStartDate = new QDateEdit(&window);
    session.dtpSessionEndDate = new QDateEdit(&window);
    income.dtpStartDate = new QDateEdit(&window);
    income.dtpEndDate = new QDateEdit(&window);
    // Type check boxes are keyed 1 to 5, so tests can index them by type number.
    for (int i = 1; i <= 5; ++i) {
        session.chkSessStatType.insert(i, new QCheckBox(&window));
        income.chkTypeIncome.insert(i, new QCheckBox(&window));
    }
    session.cmdSessionFilter = new QPushButton(&window);
    session.cmdSessionExport = new QPushButton(&window);
    session.cmdSessionPrint = new QPushButton(&window);
    session.tbsSessionResultType = new QTabBar(&window);
    const char* results[] = {"สถิติการใช้งาน.", "สถิติช่วงเวลา-การใช้บริการ", "รายการการใช้งาน", "URL list", "กราฟ"};
    // Frames are made for all five result types, but grids only for the first four; the fifth
    // frame holds the chart made below.
    for (int i = 1; i <= 5; ++i) {
        session.tbsSessionResultType->addTab(QString::fromUtf8(results[i - 1]));
        auto* frame = new QWidget(&window);
        frame->resize(800, 400);
        session.fraSessionResults.insert(i, frame);
        if (i <= 4) {
            auto* grid = new FlexGrid(frame);
            grid->resize(800, 400);
            session.fxgSession.insert(i, grid);
        }
    }
    session.chart = new SessionChart(session.fraSessionResults[5]);
    session.chart->resize(800, 400);
    session.txtSessionURLSearch = new QLineEdit(&window);
    session.cmdSessionURLSearch = new QPushButton(&window);
    auto* menu = new QMenu(&window);
    session.mnuSessionApply = menu->addAction(QStringLiteral("apply"));
    session.mnuSessionPrint = menu->addAction(QStringLiteral("print"));
    session.mnuSessionExport = menu->addAction(QStringLiteral("export"));
    session.mnuSessionURLDropDown = new QMenu(&window);
    session.mnuSessionURLCopy = session.mnuSessionURLDropDown->addAction(QStringLiteral("copy"));
    session.mnuSessionURLOpen = session.mnuSessionURLDropDown->addAction(QStringLiteral("open"));
    session.mnuSessionCardNumCopy = session.mnuSessionURLDropDown->addAction(QStringLiteral("card"));

    income.chkTypeEmp = new QCheckBox(&window);
    income.txtEmp = new QLineEdit(&window);
    income.cmdIncomeFilter = new QPushButton(&window);
    income.cmdIncomeExport = new QPushButton(&window);
    income.cmdIncomePrint = new QPushButton(&window);
    income.fxgIncome = new FlexGrid(&window);
    income.fxgIncome->resize(800, 400);
    income.mnuIncomeApply = menu->addAction(QStringLiteral("income apply"));
    income.mnuIncomeExport = menu->addAction(QStringLiteral("income export"));
    income.mnuIncomePrint = menu->addAction(QStringLiteral("income print"));

    // The tabs are made last, after every control they are given exists.
    sessionTab = std::make_unique<SessionJournalTab>(session);
    incomeTab = std::make_unique<IncomeJournalTab>(income);
    window.resize(1000, 600);
}

// The tabs are released explicitly, the session tab first, while the window and every control they
// drive still exist.
JournalWindow::~JournalWindow() {
    sessionTab.reset();
    incomeTab.reset();
}

void JournalTest::SetUp() {
    ASSERT_TRUE(db.open());
    // A fixed now keeps every period the tabs compute, such as yesterday or the last 7 days, the
    // same on each run.
    appclock::setNow(QDateTime(QDate(2024, 3, 20), QTime(12, 0)));
    objCurrentUser = clsUser();
    objCurrentUser.login = QStringLiteral("op1");
    objCurrentUser.AccessJournals = true;
    lngWorkstationCount = 2;
    arrStatsTimeIntervals = QStringList{QStringLiteral("0.5")};
    intGraphStartTime = 0;
    intGraphStopTime = 24;
    strDefaultPrinterName = QStringLiteral("PDF");
    strLastExportPath = env.root() + QStringLiteral("/exports/");
    blnStatsStop = false;
    arrDayStats.reset();
    arrDaySessionTimes.reset();
    lngSelSessionRow = 0;
    // The window is made last, so the tabs are built over the user, clock and globals set above.
    w = std::make_unique<JournalWindow>();
}

void JournalTest::TearDown() {
    // The window and its tabs go before the hooks, user and clock are reset.
    w.reset();
    resetJournalHooks();
    objCurrentUser = clsUser();
    strDefaultPrinterName.clear();
    appclock::reset();
}

void JournalTest::addSession(double start, double connected, double disconnected, double offPeak, int type, int card,
                             const QString& member, const QString& workstation, std::optional<double> end) {
    // Without an explicit end, a session ends at its start plus its connected, disconnected and
    // off-peak times; the operator login is always op1.
    dbMain.run(QStringLiteral("INSERT INTO journ_sessions (date_start, date_end, time_connected, time_disconnected, "
                              "time_connected_offpeak, type, card_id, client_login, workstation_name, login) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               start, end ? QVariant(*end) : QVariant(start + connected + disconnected + offPeak), connected, disconnected, offPeak,
               type, card, member, workstation, QStringLiteral("op1"));
}

void JournalTest::addEvent(int type, double stamp, int sessionId) {
    dbMain.run(QStringLiteral("INSERT INTO events (Type, session_id, card_id, income_id, date_stamp, Label) VALUES (?, ?, 0, 0, ?, '')"),
               type, sessionId, stamp);
}

void JournalTest::addUrl(double stamp, int card, const QString& member, const QString& title, const QString& url) {
    dbMain.run(QStringLiteral("INSERT INTO urls (session_id, card_id, workstation_name, hWnd, date_stamp, title, url, client_login) "
                              "VALUES (1, ?, 'PC-02', 0, ?, ?, ?, ?)"),
               card, stamp, title, url, member);
}

void JournalTest::addIncome(double stamp, int type, double amount, double time, const QString& op, bool unlimited, int card,
                            const QString& member) {
    // Every row is written as paid (-1) with the label 'tariff' and session 0; an unlimited
    // session is stored as -1, any other as 0.
    dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp, Type, income, Label, paid, Time, card_id, session_id, login, "
                              "client_login, unlimited_play) VALUES (?, ?, ?, 'tariff', -1, ?, ?, 0, ?, ?, ?)"),
               stamp, type, amount, time, card, op, member, unlimited ? -1 : 0);
}
