// The page handlers: the port boxes, the usage modes, the time ratios, the
// warning delays and amounts, the locked drives, the card types, the
// statistics times and the forbidden applications.
#include "options_fixture.h"

#include "core/messages.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "options/frm_options_drives.h"
#include "support/option_sets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>

// Both port boxes drop every non-digit as it is typed or set, keeping the cursor after the last
// kept digit. On leaving, only values above 65535 are changed, and they become 65535.
TEST_F(OptionsTest, PortBoxesKeepDigitsAndAreCappedOnLeaving) {
    auto dialog = openDialog();
    for (QLineEdit* box : {dialog->txtPortNum, dialog->txtTestServerPort}) {
        box->setEnabled(true);
        box->clear();
        // Typing "8a0" drops the letter, giving "80" with the cursor at 2.
        QTest::keyClicks(box, QStringLiteral("8a0"));
        EXPECT_EQ(box->text(), QStringLiteral("80"));
        EXPECT_EQ(box->cursorPosition(), 2);
        box->setText(QStringLiteral("  46 x46 "));
        EXPECT_EQ(box->text(), QStringLiteral("4646"));
        box->setText(QStringLiteral("65536"));
        leave(*dialog, box);
        EXPECT_EQ(box->text(), QStringLiteral("65535"));
        // Leading zeros survive leaving, because 80 is in range.
        box->setText(QStringLiteral("0080"));
        leave(*dialog, box);
        EXPECT_EQ(box->text(), QStringLiteral("0080"));
        // No number at all: left as it is, no failure.
        for (const char* text : {"", "123456789012345678901234567890"}) {
            box->setText(QLatin1String(text));
            leave(*dialog, box);
            EXPECT_EQ(box->text(), QLatin1String(text));
        }
    }
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    dialog->txtPortNum->setText(QStringLiteral("0080"));
    dialog->txtTestServerPort->setText(QStringLiteral("0080"));
    // Saving reads the server port as a number, so "0080" is stored as 80.
    dialog->cmdSave->click();
    EXPECT_EQ(lngServerPort, 80);
    EXPECT_EQ(strCnxTestPort, QStringLiteral("0080"));  // the text as it stands
}

TEST_F(OptionsTest, EachSetOfOptionsTicksOnlyTheOptionClickedInIt) {
    // Every session kind is activated first, so that all usage options are usable.
    intActivateSelfService = intActivateSelfServicePrePaid = intActivateCards = intActivateClients = 1;
    auto dialog = openDialog();
    // These are six sets of radio buttons, and in each one clicking a button must tick only that
    // button.
    const QList<OptionSet> sets = {optionsOf(dialog->optUsageDefault),
                                   {dialog->optWksnCnxAuto, dialog->optWksnCnxManual},
                                   optionsOf(dialog->optPostpaidSsMode),
                                   optionsOf(dialog->optPostpaidSsModeRechSubMode),
                                   optionsOf(dialog->optServiceStockMode),
                                   optionsOf(dialog->optStatsGraphType)};
    const auto shown = [](const OptionSet& set) {
        return std::any_of(set.begin(), set.end(), [](const QAbstractButton* b) { return b->isVisible(); });
    };
    // This walks the tabs from the first until a button of the set is visible, and stops on that
    // page.
    const auto showPageOf = [&](const OptionSet& set) {
        for (int page = 0; page < dialog->tbsTabs->count() && !shown(set); ++page) dialog->tbsTabs->setCurrentIndex(page);
    };
    // Each set on its page; the sub-modes show with the first post-paid mode.
    const auto reveal = [&](int s) {
        // Set 3, the post-paid sub-modes, is visible only after optPostpaidSsMode[1] is clicked.
        // So the page of set 2 is shown and that mode is picked first.
        if (s == 3) {
            showPageOf(sets[2]);
            clickOption(dialog->optPostpaidSsMode[1]);
        }
        showPageOf(sets[s]);
        ASSERT_TRUE(shown(sets[s])) << s;
    };
    // reveal runs for each set before its buttons are clicked, and the test expects no entries
    // back.
    EXPECT_EQ(clickThroughOptionSets(sets, reveal), QStringList());
}

TEST_F(OptionsTest, AtLeastOneSessionKindStaysOnAndTheDefaultFollows) {
    // Cards and members are on, self-service is off, and the default is the card option. The
    // option holding the default carries the text "Default", and the others carry none.
    intActivateSelfService = 0;
    intActivateSelfServicePrePaid = 0;
    intActivateCards = 1;
    intActivateClients = 1;
    intUsageDefault = 2;
    auto dialog = openDialog();
    EXPECT_EQ(dialog->optUsageDefault[2]->text(), QStringLiteral("Default"));
    // Clearing cards moves the default to members.
    dialog->chkUsageCards->setChecked(false);
    EXPECT_FALSE(enabled(dialog->optUsageDefault[2]));
    EXPECT_TRUE(dialog->optUsageDefault[4]->isChecked());
    EXPECT_EQ(dialog->optUsageDefault[4]->text(), QStringLiteral("Default"));
    EXPECT_TRUE(dialog->optUsageDefault[2]->text().isEmpty());
    // The last kind on cannot be cleared.
    dialog->chkUsageClients->setChecked(false);
    EXPECT_TRUE(dialog->chkUsageClients->isChecked());
    // Ticking cards again does not move the default back.
    dialog->chkUsageCards->setChecked(true);
    EXPECT_TRUE(dialog->optUsageDefault[4]->isChecked());
    // Save stores the index of the ticked option, 4.
    dialog->cmdSave->click();
    EXPECT_EQ(intUsageDefault, 4);
}

TEST_F(OptionsTest, ADefaultOfFiveMovesToTheFirstAvailableKind) {
    intActivateSelfService = 1;
    intActivateSelfServicePrePaid = 1;
    intActivateCards = 0;
    intActivateClients = 1;
    intUsageDefault = 5;
    auto dialog = openDialog();
    // With cards off, the stored default 5 is ticked as stored. Ticking cards then moves it to
    // option 2.
    EXPECT_TRUE(dialog->optUsageDefault[5]->isChecked());
    dialog->chkUsageCards->setChecked(true);
    EXPECT_TRUE(dialog->optUsageDefault[2]->isChecked());
}

TEST_F(OptionsTest, WithNoKindAvailableNoDefaultIsSaved) {
    intUsageDefault = 2;
    auto dialog = openDialog();
    ASSERT_TRUE(dialog->optUsageDefault[2]->isChecked());
    // Disabling options 1, 2 and 4 by hand and re-running the selection leaves no option ticked or
    // labelled, so Save stores 0.
    for (int i : {1, 2, 4}) dialog->optUsageDefault[i]->setEnabled(false);
    dialog->subSelectDefaultUsage();
    for (int i : {1, 2, 4}) {
        EXPECT_FALSE(dialog->optUsageDefault[i]->isChecked()) << i;
        EXPECT_TRUE(dialog->optUsageDefault[i]->text().isEmpty()) << i;
    }
    dialog->cmdSave->click();
    EXPECT_EQ(intUsageDefault, 0);
}

TEST_F(OptionsTest, PercentBoxesTakeDigitsAndFollowTheirSpinners) {
    // The ratio starts at 100. The spinner's range ends at 0 and 200, as the Up at 200 and the
    // Down at 0 below show.
    intRatioDisconnected = 100;
    auto dialog = openDialog();
    QLineEdit* box = dialog->txtDisconConRatio;
    UpDown* spinner = dialog->udDisconConRatio;
    QApplication::setActiveWindow(dialog.get());
    box->setFocus();
    box->selectAll();
    // With the text selected, typing "2x5,0" replaces it and keeps only the digits, giving "250".
    QTest::keyClicks(box, QStringLiteral("2x5,0"));
    EXPECT_EQ(box->text(), QStringLiteral("250"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("250"));
    leave(*dialog, box);
    EXPECT_EQ(box->text(), QStringLiteral("100"));  // out of range: the spinner's value
    // Once an in-range value is taken, leading zeros are dropped: "050" becomes 50 in both the
    // spinner and the box.
    box->setText(QStringLiteral("050"));
    leave(*dialog, box);
    EXPECT_EQ(spinner->value(), 50);
    EXPECT_EQ(box->text(), QStringLiteral("50"));
    spinner->setValue(200);
    box->setFocus();
    // Up and Down in the box step the spinner, clamped at its ends, and the box text follows.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(spinner->value(), 200);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(spinner->value(), 199);
    EXPECT_EQ(box->text(), QStringLiteral("199"));
    spinner->setValue(0);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(spinner->value(), 0);
    dialog->cmdSave->click();
    EXPECT_EQ(intRatioDisconnected, 0);
}

TEST_F(OptionsTest, WarningDelaysStayInOrder) {
    struct Case {
        int first, second;
        bool moveFirst;
        int to, expectFirst, expectSecond;
    };
    // Delay 1 must stay above delay 2, so moving either one onto or past the other pushes the
    // other one step away. For example, with 5 and 4, setting the second to 5 lifts the first to
    // 6. With 3 and 2, setting the first to 2 drops the second to 1.
    const Case cases[] = {{5, 4, false, 5, 6, 5}, {3, 2, true, 2, 2, 1}, {5, 2, true, 1, 1, 0}, {5, 2, false, 9, 10, 9}};
    for (const Case& c : cases) {
        intCrdMsgDelay1 = qint16(c.first);
        intCrdMsgDelay2 = qint16(c.second);
        auto dialog = openDialog();
        (c.moveFirst ? dialog->udMsg1CardMinutes : dialog->udMsg2CardMinutes)->setValue(c.to);
        EXPECT_EQ(dialog->udMsg1CardMinutes->value(), c.expectFirst);
        EXPECT_EQ(dialog->udMsg2CardMinutes->value(), c.expectSecond);
        // The label beside the first spinner shows its value.
        EXPECT_EQ(dialog->lblMsg1CardMinutes->text(), QString::number(c.expectFirst));
    }
}

TEST_F(OptionsTest, AmountsAreCheckedWhenTheyAreLeft) {
    auto dialog = openDialog();
    dialog->tbsTabs->setCurrentIndex(1);
    // An empty self-service amount becomes "0" on leaving, with no message.
    dialog->txtMsgSSAmount->setText(QString());
    leave(*dialog, dialog->txtMsgSSAmount);
    EXPECT_EQ(dialog->txtMsgSSAmount->text(), QStringLiteral("0"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    // Each box sits on its own page, which is shown first so the box can take the focus. "abc"
    // raises message 1, keeps the text and holds the focus. "12.5" is then taken with no further
    // box.
    for (QLineEdit* box : {dialog->txtMsgSSAmount, dialog->txtCrdBonusThreshold}) {
        env.presenter.boxes.clear();
        dialog->tbsTabs->setCurrentIndex(box == dialog->txtMsgSSAmount ? 1 : 3);
        box->setEnabled(true);
        box->setText(QStringLiteral("abc"));
        leave(*dialog, box);
        ASSERT_EQ(env.presenter.numbers(), QList<qint32>{1});
        EXPECT_EQ(env.presenter.last()->text, QStringLiteral("The value must be a number."));
        EXPECT_EQ(box->text(), QStringLiteral("abc"));
        EXPECT_TRUE(box->hasFocus());
        box->setText(QStringLiteral("12.5"));
        leave(*dialog, box);
        EXPECT_EQ(env.presenter.boxes.size(), 1);
    }
    // Unlike the self-service amount, an empty bonus threshold is refused. The boxes list was
    // cleared for this box, so its "abc" message and this one make two.
    dialog->txtCrdBonusThreshold->clear();
    dialog->tbsTabs->setCurrentIndex(3);
    leave(*dialog, dialog->txtCrdBonusThreshold);
    EXPECT_EQ(env.presenter.count(1), 2);
}

TEST_F(OptionsTest, DriveTextsNameTheLettersOfTheMask) {
    struct Case {
        qint32 mask;
        const char* text;
    };
    // Bit 0 is A and bit 25 is Z. 4 is bit 2, giving C; 13 is 1+4+8, giving A, C and D. 1 << 26,
    // one bit above Z, names every letter, and -1 gives "none".
    const Case cases[] = {{0, "none"}, {4, "C"}, {13, "A,C,D"}, {(1 << 25) + 1, "A,Z"},
                          {1 << 26, "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z"}, {-1, "none"}};
    for (const Case& c : cases) EXPECT_EQ(frmOptions::funWksnLockDrivesStr(c.mask), QLatin1String(c.text)) << c.mask;
}

TEST_F(OptionsTest, TheDriveWindowChangesTheMaskOnlyOnSave) {
    intModifyLockdown = 1;
    intLockNoFileSystemAccess = 1;
    intLockNoFileSystemAccessType = 1;
    lngLockedDrives = 1 << 26;
    auto dialog = openDialog();
    EXPECT_EQ(dialog->cmbWksnLockDrives->itemText(1),
              QStringLiteral("For specific drives (A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z)..."));

    // Cancel: nothing changes.
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<frmOptionsWksnLockDriveSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->chkDrives[3]->setChecked(false);
        w->cmdCancel->click();
    });
    dialog->cmdWksnLockDrives->click();
    // Cancel leaves the pending mask and both changed flags as they were.
    EXPECT_EQ(lngLockedDrivesPending, 1 << 26);
    EXPECT_FALSE(dialog->blnOptionsChanged);
    EXPECT_FALSE(dialog->blnLockdownChanged);

    // Save with every letter ticked: the letters' own mask, a different one.
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<frmOptionsWksnLockDriveSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->chkDrives[25]->text(), QStringLiteral("Z:"));
        w->cmdSave->click();
    });
    dialog->cmdWksnLockDrives->click();
    // Ticking every letter gives 2^26 - 1 = 67108863, the 26 letter bits, not the stored 1 << 26,
    // so the lockdown counts as changed.
    EXPECT_EQ(lngLockedDrivesPending, 67108863);
    EXPECT_TRUE(dialog->blnLockdownChanged);

    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<frmOptionsWksnLockDriveSelect*>(QApplication::activeModalWidget());
        for (int i = 0; i < 26; ++i) w->chkDrives[i]->setChecked(i == 0 || i == 25);
        w->cmdSave->click();
    });
    dialog->cmdWksnLockDrives->click();
    // Item 1 names A and Z at once. lngLockedDrives takes the pending mask, (1 << 25) + 1, only
    // when the options are saved.
    EXPECT_EQ(dialog->cmbWksnLockDrives->itemText(1), QStringLiteral("For specific drives (A,Z)..."));
    dialog->cmdSave->click();
    EXPECT_EQ(lngLockedDrives, (1 << 25) + 1);
}

TEST_F(OptionsTest, CardTypesAreUniqueWithoutHashAndNormalStays) {
    arrCardTypes = {QStringLiteral("Gold")};
    auto dialog = openDialog();
    // The "#" is dropped as it is typed, leaving the cursor at 4. Typing in this box alone does
    // not mark the options changed.
    QTest::keyClicks(dialog->txtCrdTypeNew, QStringLiteral("VIP#1"));
    EXPECT_EQ(dialog->txtCrdTypeNew->text(), QStringLiteral("VIP1"));
    EXPECT_EQ(dialog->txtCrdTypeNew->cursorPosition(), 4);
    EXPECT_FALSE(dialog->blnOptionsChanged);
    dialog->txtCrdTypeNew->setText(QStringLiteral("gold"));
    // The list holds Gold and Normal. "gold" matches Gold when case is ignored, so it is refused
    // and left in the box.
    dialog->cmdCrdTypeAdd->click();
    EXPECT_EQ(dialog->lstCardTypes->count(), 2);
    EXPECT_EQ(dialog->txtCrdTypeNew->text(), QStringLiteral("gold"));
    dialog->txtCrdTypeNew->setText(QStringLiteral("Silver"));
    // A new type goes at the end, at index 2, and the box is emptied.
    dialog->cmdCrdTypeAdd->click();
    ASSERT_EQ(dialog->lstCardTypes->count(), 3);
    EXPECT_EQ(dialog->lstCardTypes->item(2)->text(), QStringLiteral("Silver"));
    EXPECT_TRUE(dialog->txtCrdTypeNew->text().isEmpty());
    // "Normal" cannot be removed; another type can, once selected.
    const QRect normal = dialog->lstCardTypes->visualItemRect(dialog->lstCardTypes->item(1));
    QTest::mouseClick(dialog->lstCardTypes->viewport(), Qt::LeftButton, {}, normal.center());
    EXPECT_FALSE(dialog->cmdCrdTypeDelete->isEnabled());
    const QRect gold = dialog->lstCardTypes->visualItemRect(dialog->lstCardTypes->item(0));
    QTest::mouseClick(dialog->lstCardTypes->viewport(), Qt::LeftButton, {}, gold.center());
    EXPECT_TRUE(dialog->cmdCrdTypeDelete->isEnabled());
    dialog->cmdCrdTypeDelete->click();
    EXPECT_FALSE(dialog->cmdCrdTypeDelete->isEnabled());
    // Normal is not saved with the types, so after Gold is deleted only Silver is stored.
    dialog->cmdSave->click();
    EXPECT_EQ(arrCardTypes, QStringList{QStringLiteral("Silver")});
}

TEST_F(OptionsTest, StatisticsTimesAreKeptInTimeOrderWithoutRepeats) {
    // Times are stored as fractions of a day: "0.5" is 12:00, and 9:00 is 9/24 = 0.375.
    arrStatsTimeIntervals = {QStringLiteral("0.5")};
    auto dialog = openDialog();
    dialog->dtpStatsTime->setTime(QTime(9, 0));
    dialog->cmdStatsTimeAdd->click();
    ASSERT_EQ(dialog->lstStatsTimes->count(), 2);
    EXPECT_EQ(dialog->lstStatsTimes->item(0)->text(), QStringLiteral("09:00:00"));
    dialog->blnOptionsChanged = false;
    dialog->dtpStatsTime->setTime(QTime(12, 0));
    // The flag is cleared again after changing the time, so only the add could set it.
    dialog->blnOptionsChanged = false;
    dialog->cmdStatsTimeAdd->click();
    // 12:00 is already listed, so the add is refused and nothing is marked changed.
    EXPECT_EQ(dialog->lstStatsTimes->count(), 2);
    EXPECT_FALSE(dialog->blnOptionsChanged);
    EXPECT_FALSE(dialog->cmdStatsTimeDelete->isEnabled());
    dialog->cmdSave->click();
    EXPECT_EQ(arrStatsTimeIntervals, (QStringList{QStringLiteral("0.375"), QStringLiteral("0.5")}));
}

TEST_F(OptionsTest, GraphHoursRepairOnlyEquality) {
    struct Case {
        int start, stop;
        bool moveStart;
        int to, expectStart, expectStop;
    };
    // The hours are repaired only when they are made equal, by pushing the other hour one step
    // away. With 10 and 11, moving the start to 11 gives a stop of 12, and moving the stop to 10
    // gives a start of 9. With 0 and 1, the start cannot go below 0, so the stop goes back to 1.
    const Case cases[] = {{10, 11, true, 11, 11, 12}, {10, 11, false, 10, 9, 10}, {22, 23, true, 23, 23, 24}, {0, 1, false, 0, 0, 1}};
    for (const Case& c : cases) {
        intGraphStartTime = qint16(c.start);
        intGraphStopTime = qint16(c.stop);
        auto dialog = openDialog();
        (c.moveStart ? dialog->udStatsGraphStart : dialog->udStatsGraphStop)->setValue(c.to);
        EXPECT_EQ(dialog->udStatsGraphStart->value(), c.expectStart);
        EXPECT_EQ(dialog->udStatsGraphStop->value(), c.expectStop);
    }
    // Stored out of order: shown as stored.
    intGraphStartTime = 20;
    intGraphStopTime = 8;
    auto dialog = openDialog();
    EXPECT_EQ(dialog->udStatsGraphStart->value(), 20);
    EXPECT_EQ(dialog->udStatsGraphStop->value(), 8);
}

TEST_F(OptionsTest, ForbiddenNamesAreSortedAndCannotHoldTheSeparator) {
    // A list holding a single empty name shows no rows. Add with an empty box adds nothing and
    // marks nothing changed.
    arrForbiddenApps = {QString()};
    auto dialog = openDialog();
    dialog->cmdForbidAppAdd->click();
    EXPECT_EQ(dialog->lstKilledApps->count(), 0);
    EXPECT_FALSE(dialog->blnOptionsChanged);
    // Each add empties the box. The duplicate b.exe is accepted, and the "*" of "a*.exe" is
    // dropped.
    for (const char* name : {"b.exe", "a*.exe", "c.exe", "b.exe"}) {
        QTest::keyClicks(dialog->txtAppName, QLatin1String(name));
        dialog->cmdForbidAppAdd->click();
        EXPECT_TRUE(dialog->txtAppName->text().isEmpty());
    }
    // Delete, forced on with no row selected, raises message 62 and removes nothing.
    dialog->cmdForbidAppDelete->setEnabled(true);
    dialog->lstKilledApps->setCurrentRow(-1);
    dialog->cmdForbidAppDelete->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{62});
    EXPECT_EQ(dialog->lstKilledApps->count(), 4);
    // After sorting, the rows are a.exe, b.exe, b.exe and c.exe, so row 3 is c.exe. Deleting it
    // disables Delete again.
    const QRect c = dialog->lstKilledApps->visualItemRect(dialog->lstKilledApps->item(3));
    QTest::mouseClick(dialog->lstKilledApps->viewport(), Qt::LeftButton, {}, c.center());
    EXPECT_TRUE(dialog->cmdForbidAppDelete->isEnabled());
    dialog->cmdForbidAppDelete->click();
    EXPECT_FALSE(dialog->cmdForbidAppDelete->isEnabled());
    dialog->cmdSave->click();
    EXPECT_EQ(arrForbiddenApps, (QStringList{"a.exe", "b.exe", "b.exe"}));
}
