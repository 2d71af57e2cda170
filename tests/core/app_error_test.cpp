#include "core/app_error.h"
#include "core/timer_guard.h"
#include "platform/no_space.h"
#include "support/full_disk_box.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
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

// A handler (or a timer's tick) that fails for lack of room on the disk
// shows the full disk's box, not message 44 beside it: once for the action,
// even when the disk was told full before. A failure with no room noted
// during the action, or with no one handing the notes on, is message 44 as
// ever.
TEST(Logger, AHandlerThatAFullDiskMakesFailShowsTheFullDiskBoxAlone) {
    const auto failing = [](bool noteNoRoom, bool onATimer) {
        const auto body = [&] {
            if (noteNoRoom) platform::noteNoSpace(QStringLiteral("/data/RorizArurSv/rorizarur.mdb"));
            throw AppError(61, QStringLiteral("Disk full"), QStringLiteral("sqlite"));
        };
        QTimer timer;
        if (onATimer) shell::guardTimer(timer, QStringLiteral("frmTest.cmdSave_ClickError"), body);
        else guardShow(QStringLiteral("frmTest.cmdSave_ClickError"), body);
        QCoreApplication::processEvents();  // a box a note left waiting
    };
    struct Case {
        const char* name;
        bool boxHook;            // notes reach the full disk's box
        bool notedBefore;        // the disk was told full before the action
        bool noteNoRoom;         // the action's write was refused for lack of room
        QList<qint32> expected;  // every box, in order
    };
    const Case cases[] = {
        {"no room", true, false, true, {1}},
        {"no room, told before", true, true, true, {1, 1}},
        {"another failure, disk told full before", true, true, false, {1, 44}},
        {"no room, notes go nowhere", false, false, true, {44}},
    };
    for (const bool onATimer : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (onATimer ? ", a timer's tick" : ", a handler"));
        TempEnv env;
        std::optional<FullDiskBox> box;
        if (c.boxHook) box.emplace();
        if (c.notedBefore) {
            platform::noteNoSpace(QStringLiteral("/data/RorizArurSv/rorizarur.log"));
            QCoreApplication::processEvents();
        }
        failing(c.noteNoRoom, onATimer);
        EXPECT_EQ(env.presenter.numbers(), c.expected);
        if (c.expected.last() == 1) {
            EXPECT_TRUE(env.presenter.last()->text.contains(QLatin1String("/data/RorizArurSv")));
            EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("เต็ม")));
        }
        EXPECT_TRUE(env.logText().contains(QLatin1String("frmTest.cmdSave_ClickError: #61 | Disk full")));
    }
}
