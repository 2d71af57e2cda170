// The tray icon (blinking, rotating tip, hide and show, log-off after a time
// hidden) and the status bar (rotating notices, the operator panel).
#include "shell_fixture.h"

#include "core/constants.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "shell/dialog_flags.h"
#include "shell/status_bar.h"
#include "shell/tray_icon.h"
#include "support/reader_names.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

void notice(const QString& key, const QString& text, qint16 picture) {
    modFunctions::funStatusBarMessageAdd(text, picture, key);
}

struct Tray : ::testing::Test {
    ShellEnv env;
    frmMain* w = env.load();
    Tray() {
        w->show();
        w->nidSystTray->add();
    }
    // One tray tick: what the shell shows afterwards.
    std::pair<int, QString> tick() {
        w->tmrSystTrayUpdate_Timer();
        return {w->nidSystTray->shownIcon(), w->nidSystTray->shownTipText()};
    }
};
}  // namespace

TEST_F(Tray, WithoutNoticesTheIconStaysNormalAndTheTipIsTheTitle) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tick(), std::make_pair(1, kTitle)) << i;
}

TEST_F(Tray, IconBlinksWithTheNoticeAndTheTipRotatesThroughTheQueue) {
    notice("A", "a", 2);
    notice("B", "b", 3);
    notice("C", "c", 4);
    EXPECT_EQ(tick(), std::make_pair(1, kTitle));  // the first tick shows the normal icon
    const std::pair<int, QString> expected[] = {{2, kTitle + " - a"}, {1, kTitle + " - a"}, {3, kTitle + " - b"},
                                                {1, kTitle + " - b"}, {4, kTitle + " - c"}, {1, kTitle + " - c"},
                                                {2, kTitle + " - a"}};
    for (const auto& e : expected) EXPECT_EQ(tick(), e);

    // B removed while A is shown: the next position now holds C.
    modFunctions::subStatusBarMessageRemove("B");
    EXPECT_EQ(tick(), std::make_pair(1, kTitle + " - a"));
    EXPECT_EQ(tick(), std::make_pair(4, kTitle + " - c"));
    // C (at the end) removed: the next tick starts at position 1 again.
    modFunctions::subStatusBarMessageRemove("C");
    tick();
    EXPECT_EQ(tick(), std::make_pair(2, kTitle + " - a"));
}

TEST_F(Tray, TipShowsAtMost63Characters) {
    notice("LONG", QString(80, u'x'), 2);
    tick();
    const QString tip = tick().second;
    EXPECT_EQ(tip.size(), 63);
    EXPECT_TRUE(tip.startsWith(kTitle + " - xxx"));
}

TEST_F(Tray, ATipQuotingAWorkstationShowsItsNameAsPlainText) {
    const QString name = QStringLiteral("<b>PC 1</b>");
    notice("CHAT", name, 2);
    tick();
    tick();
    const auto* icon = w->nidSystTray->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    // As a tooltip reads its text: markup when it looks like markup.
    QTextDocument shown;
    if (Qt::mightBeRichText(icon->toolTip())) shown.setHtml(icon->toolTip());
    else shown.setPlainText(icon->toolTip());
    EXPECT_EQ(shown.toPlainText(), kTitle + " - " + name);
}

TEST_F(Tray, ANoticeWithoutPictureStopsTheTrayUpdateAndReportsOnce) {
    notice("BAD", "bad", 9);
    w->tmrSystTrayUpdate.start();
    tick();
    tick();
    EXPECT_FALSE(w->tmrSystTrayUpdate.isActive());
    ASSERT_EQ(env.presenter.count(44), 1);
    EXPECT_TRUE(env.presenter.last()->text.contains("frmMain.tmrSystTrayUpdate_TimerError"));
}

TEST_F(Tray, HidingIsRefusedWhileAnyDialogIsOpen) {
    for (bool* flag : {&blnRechargeOpen, &blnCardHistoryOpen, &blnSetupWizardOpen, &blnLogonOpen, &blnCardMassAddOpen,
                       &blnOptionsOpen}) {
        *flag = true;
        w->mnuMinimizeToSysTray_Click();
        w->Form_MouseMove(1, 0, 515, 0);  // double click
        EXPECT_TRUE(w->isShownForTray());
        EXPECT_FALSE(w->tmrSystTrayLogoff.isActive());
        w->refreshMinimizeToTray();
        EXPECT_FALSE(w->mnuMinimizeToSysTray->isEnabled());
        w->Form_MouseMove(2, 0, 516, 0);  // right button: the menu offers hide, greyed
        w->mnuSysTray->hide();
        EXPECT_TRUE(w->mnuSysTrayHide->isVisible());
        EXPECT_FALSE(w->mnuSysTrayHide->isEnabled());
        *flag = false;
    }
    w->refreshMinimizeToTray();
    EXPECT_TRUE(w->mnuMinimizeToSysTray->isEnabled());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(Tray, DoubleClickTogglesAndTheMenuOffersWhatCanBeDone) {
    w->Form_MouseMove(2, 0, 516, 0);
    w->mnuSysTray->hide();
    EXPECT_FALSE(w->mnuSysTrayShow->isVisible());
    EXPECT_TRUE(w->mnuSysTrayHide->isVisible());
    EXPECT_EQ(w->mnuSysTray->defaultAction(), w->mnuSysTrayHide);

    w->Form_MouseMove(1, 0, 7725, 0);  // the twips form of the double click
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->tmrSystTrayLogoff.isActive());
    w->Form_MouseMove(2, 0, 7740, 0);
    w->mnuSysTray->hide();
    EXPECT_TRUE(w->mnuSysTrayShow->isVisible());
    EXPECT_FALSE(w->mnuSysTrayHide->isVisible());
    EXPECT_EQ(w->mnuSysTray->defaultAction(), w->mnuSysTrayShow);

    w->Form_MouseMove(1, 0, 512, 0);  // another code: nothing
    EXPECT_FALSE(w->isVisible());
    w->Form_MouseMove(1, 0, 515, 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->tmrSystTrayLogoff.isActive());
    EXPECT_EQ(env.logoffs, 0);
}

TEST_F(Tray, AMinimisedWindowComesBackInTheNormalState) {
    w->setWindowState(Qt::WindowMinimized);
    w->mnuSysTrayHide_Click();
    w->mnuSysTrayShow_Click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
}

TEST_F(Tray, OperatorIsLoggedOffAtTheNextShowOnceTheHiddenMinutesReachTheLimit) {
    conConstRecord.srvHiddenLogoffTime = 5;
    w->mnuSysTrayHide_Click();
    for (int minute = 1; minute <= 3; ++minute) w->tmrSystTrayLogoff_Timer();
    w->mnuSysTrayShow_Click();
    EXPECT_EQ(env.logoffs, 0);
    EXPECT_FALSE(w->tmrSystTrayLogoff.isActive());

    // The minutes carry over: two more hidden minutes reach the limit.
    w->mnuSysTrayHide_Click();
    w->tmrSystTrayLogoff_Timer();
    EXPECT_FALSE(w->blnLogoffDue);
    w->tmrSystTrayLogoff_Timer();
    EXPECT_TRUE(w->blnLogoffDue);
    EXPECT_FALSE(w->tmrSystTrayLogoff.isActive());
    EXPECT_EQ(w->intHiddenMinutes, 0);
    EXPECT_FALSE(w->isVisible());  // the window stays hidden until shown
    EXPECT_EQ(env.logoffs, 0);

    w->mnuSysTrayShow_Click();
    EXPECT_EQ(env.logoffs, 1);
    EXPECT_FALSE(env.lastLogoffAsked);
}

TEST_F(Tray, ALimitOfZeroNeverLogsOffInPractice) {
    conConstRecord.srvHiddenLogoffTime = 0;
    w->mnuSysTrayHide_Click();
    for (int minute = 1; minute <= 600; ++minute) w->tmrSystTrayLogoff_Timer();
    EXPECT_FALSE(w->blnLogoffDue);
    EXPECT_EQ(w->intHiddenMinutes, 600);
}

TEST(TrayWithoutNotificationArea, HidingMinimisesToTheTaskBarAndRestoringIsTheShow) {
    ShellEnv env;
    shell::setTrayAvailableForTests(0);
    frmMain* w = env.load();
    w->show();
    w->mnuSysTrayHide_Click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w->isShownForTray());
    EXPECT_TRUE(w->tmrSystTrayLogoff.isActive());
    w->Form_MouseMove(1, 0, 515, 0);
    EXPECT_TRUE(w->isShownForTray());
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w->tmrSystTrayLogoff.isActive());
}

namespace {
struct StatusBar : ::testing::Test {
    ShellEnv env;
    frmMain* w = env.load();
    StatusPanel* panel = w->stbStatus->panel(1);
    std::pair<int, QString> tick() {
        w->tmrStatusBarUpdate_Timer();
        return {panel->picture(), panel->text()};
    }
};
}  // namespace

TEST_F(StatusBar, NoticesRotateInQueueOrderAndFollowRemovals) {
    EXPECT_EQ(tick(), std::make_pair(1, QString()));  // idle
    notice("A", "a", 2);
    EXPECT_EQ(tick(), std::make_pair(2, QString("a.")));
    EXPECT_EQ(tick(), std::make_pair(2, QString("a.")));  // a single notice stays
    notice("B", "b.", 3);
    notice("C", "c", 4);
    EXPECT_EQ(tick(), std::make_pair(3, QString("b..")));  // a text ending with "." gets a second one
    EXPECT_EQ(tick(), std::make_pair(4, QString("c.")));
    EXPECT_EQ(tick(), std::make_pair(2, QString("a.")));
    modFunctions::subStatusBarMessageRemove("B");
    EXPECT_EQ(tick(), std::make_pair(4, QString("c.")));
    modFunctions::subStatusBarMessageRemove("C");
    EXPECT_EQ(tick(), std::make_pair(2, QString("a.")));
}

TEST_F(StatusBar, ANoticeRemovedWhileShownLeavesThePanelAtOnce) {
    notice("NO_USERS", "No operators", 2);
    notice("NO_PWD", "No password", 4);
    EXPECT_EQ(tick(), std::make_pair(2, QString("No operators.")));
    // The first operator made (the wizard's finishing, the account editor).
    modFunctions::subStatusBarMessageRemove("NO_USERS");
    EXPECT_EQ(std::make_pair(panel->picture(), panel->text()), std::make_pair(4, QString("No password.")));
    // A notice that is not shown leaves the panel as it is.
    notice("X", "x", 2);
    modFunctions::subStatusBarMessageRemove("X");
    EXPECT_EQ(panel->text(), QStringLiteral("No password."));
    modFunctions::subStatusBarMessageRemove("NO_PWD");
    EXPECT_EQ(std::make_pair(panel->picture(), panel->text()), std::make_pair(1, QString()));
    EXPECT_EQ(tick(), std::make_pair(1, QString()));
}

// An alarm that must not be missed (a notice that stays in view) takes no
// turn with the others: it shows in a panel of its own for as long as it is
// queued, its text as it is now, and the rotation goes on beside it.
TEST_F(StatusBar, ANoticeThatStaysInViewShowsApartForAsLongAsItIsQueued) {
    StatusPanel* alarm = w->stbStatus->panel(3);
    notice("A", "a", 2);
    auto guesses = std::make_shared<clsStatusBarMessage>();
    guesses->Text = QStringLiteral("guessing: 12");
    guesses->ImageIndex = 3;
    guesses->StaysInView = true;
    modFunctions::funStatusBarMessageAdd(guesses, QStringLiteral("LOOKUP_GUESSES"));
    notice("B", "b", 4);
    for (const auto& [picture, text] : {std::pair{2, "a."}, std::pair{4, "b."}, std::pair{2, "a."}, std::pair{4, "b."}}) {
        EXPECT_EQ(tick(), std::make_pair(picture, QString(text)));
        EXPECT_FALSE(alarm->isHidden());
        EXPECT_EQ(alarm->text(), QStringLiteral("guessing: 12."));
        EXPECT_EQ(alarm->picture(), 3);
    }
    guesses->Text = QStringLiteral("guessing: 60");
    tick();
    EXPECT_EQ(alarm->text(), QStringLiteral("guessing: 60."));
    EXPECT_EQ(alarm->accessibleName(), QStringLiteral("guessing: 60."));  // whole, as shown
    // Alone in the queue, the rotation is idle beside it.
    modFunctions::subStatusBarMessageRemove("A");
    modFunctions::subStatusBarMessageRemove("B");
    EXPECT_EQ(tick(), std::make_pair(1, QString()));
    EXPECT_FALSE(alarm->isHidden());
    modFunctions::subStatusBarMessageRemove("LOOKUP_GUESSES");
    EXPECT_TRUE(alarm->isHidden());
}

TEST_F(StatusBar, ANoticeWithoutPictureStopsTheRotationAndReports) {
    notice("BAD", "bad", 0);
    w->tmrStatusBarUpdate.start();
    w->tmrStatusBarUpdate_Timer();
    EXPECT_FALSE(w->tmrStatusBarUpdate.isActive());
    ASSERT_EQ(env.presenter.count(44), 1);
    EXPECT_TRUE(env.presenter.last()->text.contains("frmMain.tmrStatusBarUpdate_TimerError"));
}

TEST_F(StatusBar, OnlyTheOperatorPanelLogsOffWhenClicked) {
    w->stbStatus_PanelClick(w->stbStatus->panel(1));
    EXPECT_EQ(env.logoffs, 0);
    StatusPanel* operatorPanel = w->stbStatus->panel(2);
    operatorPanel->setBevel(StatusPanel::Bevel::None);
    shell::calls().userLogoff = [&](clsUser&, bool ask) {
        ++env.logoffs;
        env.lastLogoffAsked = ask;
        EXPECT_EQ(operatorPanel->bevel(), StatusPanel::Bevel::Inset);  // pressed while asking
    };
    w->stbStatus_PanelClick(operatorPanel);
    EXPECT_EQ(env.logoffs, 1);
    EXPECT_TRUE(env.lastLogoffAsked);
    EXPECT_EQ(operatorPanel->bevel(), StatusPanel::Bevel::Raised);
}

// The panels cut a text that did not fit with no sign: at the window's
// narrowest (782 pixels) and at 1024 the notice stopped at "Not every
// workstation place has a connected wo", the look-ups' alarm in the middle of
// its figures, and the notice had no tip. A text cut now ends with an
// ellipsis, and every panel's whole text is its tip and what a screen reader
// reads of it, the notices' as the alarm's, whose figures show whole at 782.
TEST_F(StatusBar, ATextThatDoesNotFitEndsWithAnEllipsisAndIsWholeInItsTipAndForAReader) {
    StatusPanel* alarm = w->stbStatus->panel(3);
    const QString place = modFunctions::funLoadResString(10204);
    notice("NO_WORKSTATION", place + QStringLiteral(" (places 1 to 150 of the café, each a workstation of its own)"), 4);
    auto guesses = std::make_shared<clsStatusBarMessage>();
    // The alarm as the look-up throttle writes it.
    guesses->Text = modFunctions::funLoadResString(10369) +
                    modFunctions::funLoadResString(11047, QStringLiteral("20"), QStringLiteral("7"), QStringLiteral("192.168.100.123"));
    guesses->ImageIndex = 3;
    guesses->StaysInView = true;
    modFunctions::funStatusBarMessageAdd(guesses, QStringLiteral("LOOKUP_GUESSES"));
    w->show();
    for (int width : {782, 1024}) {
        SCOPED_TRACE(width);
        w->resize(width, 600);
        QCoreApplication::processEvents();
        tick();
        for (StatusPanel* p : {panel, alarm}) {
            SCOPED_TRACE(p->objectName().toStdString());
            const QString whole = p->text(), shown = p->shownText();
            ASSERT_NE(shown, whole);  // too long for the panel at either width
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
            EXPECT_EQ(p->toolTip(), whole);
            EXPECT_EQ(p->accessibleName(), whole);
            EXPECT_TRUE(readerTexts(p).contains(whole)) << readerTexts(p).join(u'|').toStdString();
        }
        // The alarm's figures come first, and show whole before anything is cut.
        EXPECT_TRUE(alarm->shownText().contains(QStringLiteral("ผิด 20 ครั้ง จาก 7 เครื่อง"))) << alarm->shownText().toStdString();
    }
    // Without a notice, the panel's own tip.
    modFunctions::subStatusBarMessageRemove(QStringLiteral("NO_WORKSTATION"));
    EXPECT_EQ(panel->toolTip(), QStringLiteral("Status"));
}
