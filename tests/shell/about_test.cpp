// The about box: its caption, the contracting credits and the closing.
#include "shell_fixture.h"

#include "shell/frm_about.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The caption says what the menu item that opens it says; it was the title
// and " - " with nothing after the dash.
TEST(AboutBox, CaptionIsTheMenuItemsAndTheCreditsStartWithTheVersion) {
    ShellEnv env;
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About RorizArur -Derava & Dovera"));
    const QStringList lines = frmAbout::creditsText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 8);  // seven lines, each ended
    EXPECT_EQ(lines[0], QStringLiteral("RorizArur-Servers1.9.300"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[7], QString());
    // No re-localisation: its texts are fixed.
    EXPECT_LT(about.metaObject()->indexOfMethod("subLocalizeInterface()"), 0);
}

TEST(AboutBox, SpacingContractsFromFortyToNormalInFortyOneDrawingsAndAClickRestartsIt) {
    ShellEnv env;
    frmAbout about;
    EXPECT_EQ(about.strCharSpace, 40);
    EXPECT_TRUE(about.tmrProgTimer.isActive());
    for (int i = 0; i < 39; ++i) about.tmrProgTimer_Timer();
    EXPECT_EQ(about.strCharSpace, 1);
    EXPECT_TRUE(about.tmrProgTimer.isActive());
    about.tmrProgTimer_Timer();
    EXPECT_EQ(about.strCharSpace, 0);
    EXPECT_FALSE(about.tmrProgTimer.isActive());
    EXPECT_EQ(about.drawings(), 41);

    const int before = about.tmrQuit.remainingTime();
    QTest::mouseClick(about.Picture1, Qt::LeftButton);
    EXPECT_EQ(about.strCharSpace, 40);
    EXPECT_TRUE(about.tmrProgTimer.isActive());
    EXPECT_LE(about.tmrQuit.remainingTime(), before);  // the click does not extend the time
}

TEST(AboutBox, ClosesWithOKOrByItselfAfterTwelveSeconds) {
    ShellEnv env;
    frmAbout about;
    EXPECT_TRUE(about.tmrQuit.isActive());
    EXPECT_EQ(about.tmrQuit.interval(), 12000);
    about.show();
    about.tmrQuit_Timer();
    EXPECT_FALSE(about.isVisible());

    frmAbout again;
    again.show();
    QTest::mouseClick(again.btnOK, Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
}

TEST(AboutBox, SettingsChangeWithTheAboutBoxOpenPassesItOver) {
    ShellEnv env;
    frmMain* w = env.load();
    frmAbout about(w);
    about.show();
    w->sysInfo_SettingChanged();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}
