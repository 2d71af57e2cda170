// Whatever a click ticks or chooses on the main window, Space and a screen
// reader's Toggle do, with the same effects: the selected workstation's
// "Force cnx.", the group console's choice of all or some workstations, and
// the journals' filters and the results they ask for. "Force cnx." acted on
// a mouse release only: Space, or a reader's Toggle, ticked it and asked
// nothing; a reader's Toggle chose "some workstations" and opened nothing.
#include "shell_fixture.h"

#include "console/console.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(ToggleWays, EveryCheckBoxAndOptionOfTheMainWindowReactsToTheKeysAndAReaderAsToAClick) {
    ShellEnv env;
    appclock::setNow(QDateTime(QDate(2024, 3, 15), QTime(14, 0)));  // the console's running time stays as it is
    objCurrentUser.AccessCards = objCurrentUser.AccessClients = objCurrentUser.AccessJournals = true;
    lngWorkstationCount = 2;
    arrMacAddresses = {QStringLiteral("020000000001"), QStringLiteral("PC-1"), QStringLiteral("45000")};
    // A workstation in use on place 1: its panel shows "Force cnx.".
    auto inUse = std::make_shared<clsWorkstation>();
    inUse->Key = QStringLiteral("Key: 1");
    inUse->ComputerMacAddress = QStringLiteral("020000000001");
    inUse->WorkstationName = QStringLiteral("PC-1");
    inUse->State = 6;
    inUse->SessionType = 1;
    colWorkstations.add(inUse->Key, inUse);
    struct View {
        const char* what;
        int page;
        bool tileChosen;
    };
    for (const View& view : {View{"the selected workstation", 1, true}, View{"the group console", 1, false},
                             View{"the income journal", 6, false}, View{"the session journal", 5, false}}) {
        SCOPED_TRACE(view.what);
        const auto build = [&env, view] {
            frmMain* w = env.load();
            modFunctions::subInitViews();
            modFunctions::subInitWorkstations();
            modFunctions::subUpdateUIWorkstations();
            w->tbsFunctions->selectKey(QStringLiteral("k%1").arg(view.page));
            auto* console = console::WorkstationConsole::instance();
            if (view.tileChosen) console->ucWorkstations_Click(1);
            else console->fraWksnConsole_Click();
            w->resize(1024, 700);
            w->show();
            QApplication::processEvents();
            return std::unique_ptr<QWidget>(env.window.release());
        };
        const QStringList faults = waysThatDifferFromAClick({build, boxesAsked(env.presenter)});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}
