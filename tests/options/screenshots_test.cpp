// Pictures of the seven pages for a person to look at; run by hand:
//   OPTIONS_SHOTS=/some/folder build/tests/test_options --gtest_also_run_disabled_tests \
//       --gtest_filter='*DISABLED_Pages*'
#include "options_fixture.h"

#include "core/settings.h"

#include <QApplication>
#include <QDir>
#include <QTabBar>

TEST_F(OptionsTest, DISABLED_PagesAsPictures) {
    const QString folder = qEnvironmentVariable("OPTIONS_SHOTS", QStringLiteral("/tmp/options-shots"));
    QDir().mkpath(folder);
    strAdminPassword = qEnvironmentVariable("OPTIONS_SHOTS_PASSWORD");
    auto dialog = openDialog();
    dialog->adjustSize();
    for (int i = 0; i < 7; ++i) {
        dialog->tbsTabs->setCurrentIndex(i);
        QApplication::processEvents();
        dialog->grab().save(folder + QStringLiteral("/page%1.png").arg(i + 1));
    }
}
