#include "core/app_error.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
void innermost() {
    guardRaise(QStringLiteral("modTest.innermostError"), [] { throw AppError(11, QStringLiteral("Division by zero"), QStringLiteral("rorizarur")); });
}
void middle() { guardRaise(QStringLiteral("modTest.middleError"), [] { innermost(); }); }
int handler() {
    return guardShow(QStringLiteral("frmTest.cmdGo_ClickError"), [] {
        middle();
        return 1;
    });
}
}  // namespace

TEST(Logger, RaiseRaiseShowChainLogsThreeLinesAndShowsOneBoxNamingTheHandler) {
    TempEnv env;
    EXPECT_EQ(handler(), 0);  // the handler ends normally with a neutral result

    const QString log = env.logText();
    const qsizetype a = log.indexOf(QStringLiteral(" - modTest.innermostError: #11 | Division by zero | rorizarur\r\n"));
    const qsizetype b = log.indexOf(QStringLiteral(" - modTest.middleError: #4646 | Division by zero | modTest.innermostError\r\n"));
    const qsizetype c = log.indexOf(QStringLiteral(" - frmTest.cmdGo_ClickError: #4646 | Division by zero | modTest.middleError\r\n"));
    ASSERT_GE(a, 0) << log.toStdString();
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    EXPECT_EQ(log.count(QStringLiteral("#")), 3);

    ASSERT_EQ(env.presenter.boxes.size(), 1);
    EXPECT_EQ(env.presenter.boxes[0].number, 44);
    EXPECT_TRUE(env.presenter.boxes[0].text.contains(QStringLiteral("frmTest.cmdGo_ClickError")));
}

TEST(Logger, RaiseModeThrowsTheProcedureTextAsSourceAndKeepsTheDescription) {
    TempEnv env;
    try {
        guardRaise(QStringLiteral("modTest.subStepError"), [] { throw std::runtime_error("disk on fire"); });
        FAIL() << "raise mode must throw";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, kRaisedErrorNumber);
        EXPECT_EQ(e.source, QStringLiteral("modTest.subStepError"));
        EXPECT_EQ(e.description, QStringLiteral("disk on fire"));
    }
    // A failure that is not ours is logged with a generic number and the program as source.
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modTest.subStepError: #5 | disk on fire | rorizarur\r\n")));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST(Logger, LogOnlyModeLetsTheCallerContinue) {
    TempEnv env;
    bool continued = false;
    guardRaise(QStringLiteral("modTest.callerError"), [&] {
        const int r = guardLog(QStringLiteral("modFunctions.subInitServerError"), []() -> int { throw AppError(10048, QStringLiteral("Address in use")); });
        EXPECT_EQ(r, 0);
        continued = true;
    });
    EXPECT_TRUE(continued);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subInitServerError: #10048 | Address in use | \r\n")));
    EXPECT_EQ(env.logText().count(QStringLiteral("#")), 1);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST(Logger, FunLogErrorReadsThePendingErrorInsideACatchBlock) {
    TempEnv env;
    QString result;
    try {
        throw AppError(53, QStringLiteral("File not found"), QStringLiteral("src"));
    } catch (...) {
        result = modGlobalFunctions::funLogError(QStringLiteral("modTest.funReadError"), false, true);
    }
    EXPECT_EQ(result, QStringLiteral("53 - File not found"));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modTest.funReadError: #53 | File not found | src")));
}
