// What Return, Enter and Space press in the progress window of a
// statistics run, a window of its own (no dialog): Stop, as a click does.
// Return on it pressed nothing.
#include "journals/frm_stats_progress.h"
#include "journals/stats.h"
#include "support/temp_env.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(ButtonKeys, TheProgressWindowsStopIsPressedByItsKeysAsByAClick) {
    TempEnv env;
    const auto build = [] {
        blnStatsStop = false;
        auto w = std::make_unique<frmStatsProgress>(nullptr);
        w->Form_Load();
        w->show();
        QApplication::processEvents();
        return std::unique_ptr<QWidget>(w.release());
    };
    const auto stopAsked = [] { return QStringList{blnStatsStop ? QStringLiteral("stop asked") : QStringLiteral("running")}; };
    const QStringList faults = keysThatDifferFromAClick({build, stopAsked});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    blnStatsStop = false;
}
