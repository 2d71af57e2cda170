#pragma once
// A window with the controls of both journal tabs, their behaviour attached,
// over a fresh database with the journal right logged on; helpers that add
// journal rows.

#include "journals/income_tab.h"
#include "journals/session_tab.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QDate>
#include <QTime>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class QTabBar;

// Runs a check at every turn of the event loop (each one a queued call,
// delivered by the next turn) until it returns true or the object goes.
class EveryTurn : public QObject {
public:
    explicit EveryTurn(std::function<bool()> check);

private:
    void post();
    std::function<bool()> check_;
};

// A day number of March 2024 (or of another month) at a time of day.
double at(int day, int hour = 0, int minute = 0, int second = 0, int month = 3);
double hours(double h);

struct JournalWindow {
    JournalWindow();
    ~JournalWindow();
    QWidget window;
    SessionTabControls session;
    IncomeTabControls income;
    std::unique_ptr<SessionJournalTab> sessionTab;
    std::unique_ptr<IncomeJournalTab> incomeTab;
};

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows of the journals.
    void addSession(double start, double connected, double disconnected = 0, double offPeak = 0, int type = 2, int card = 100001,
                    const QString& member = {}, const QString& workstation = QStringLiteral("PC-01"), std::optional<double> end = {});
    void addEvent(int type, double stamp, int sessionId = 0);
    void addUrl(double stamp, int card, const QString& member, const QString& title, const QString& url);
    void addIncome(double stamp, int type, double amount, double time = 0, const QString& op = QStringLiteral("op1"),
                   bool unlimited = false, int card = 100001, const QString& member = {});

    TempEnv env;
    TestDatabase db{env};
    std::unique_ptr<JournalWindow> w;
};
