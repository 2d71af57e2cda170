// Loading every setting into the dialog and saving it back: the round trip
// through the machine hive, the order of Save's steps, a value that does not
// convert, and the settings whose stored form is not the control's.
#include "options_fixture.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "options/options_hooks.h"
#include "options/options_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {
// Converts seconds to a fraction of a day, the unit this test gives time settings in: 900 s is
// 900/86400 ≈ 0.0104.
double seconds(int s) { return s / 86400.0; }

// Every setting the dialog shows, at a value no new installation has.
void setDistinctiveValues(const QString& dataFolder) {
    lngWorkstationCount = 37;
    intDaysInMonth = 31;
    intRatioDisconnected = 55;
    intRatioOffPeak = 150;
    // 19:30 and 06:15 as fractions of a day: 70200/86400 = 0.8125 and 22500/86400 ≈ 0.2604.
    dblOffPeakStart = seconds(19 * 3600 + 1800);
    dblOffPeakStop = seconds(6 * 3600 + 900);
    // The paths sit under the folder passed in. The reload below passes another folder, so a path
    // that was never stored would not match.
    strDBBackupPath = dataFolder + QStringLiteral("/copies");
    intDBBackup = 0;
    intDBBackupToWksn = 0;
    intDBCompact = 0;
    blnAutoWksnConnection = false;
    lngServerPort = 5151;
    strMonetarySymbol = QStringLiteral("€");
    strMonetaryFormat = QStringLiteral("0.00 </currSymbol>");
    intCrdMsgActive = 0;
    intSelfServMsgActive = 1;
    intCrdMsgDelay1 = 7;
    intCrdMsgDelay2 = 3;
    sngSelfServMsgBalanceDelta = 2.5f;
    intStartForceConnected = 1;
    intActivateCards = 1;
    intActivateClients = 0;
    intUsageDefault = 2;
    intHideCardNumber = 1;
    intLogURLs = 1;
    intLoggedURLTimeSpan = 6;
    intEnablePause = 1;
    intDefaultState = 3;
    intDefaultMode = 1;
    intModifyLockdown = 0;
    intFollowInterval = 12;
    intLockNoClose = 0;
    intLockNoAdminTools = 1;
    intLockNoCPL = 0;
    intLockDesktop = 1;
    intLockNoFileSystemAccess = 0;
    intLockIE = 1;
    intLockNoCommonGroup = 1;
    intLockNoFileSystemAccessType = 1;
    lngLockedDrives = 13;
    intCrdPurgeDelta = 5;
    intCrdAutoPurge = 0;
    intCrdListUpdateInterval = 10;
    intCrdBonusActive = 1;
    sngCrdBonusThreshold = 12.5f;
    dblCrdBonusTime = seconds(900);
    intCliEnableExpiry = 0;
    intCliAutoPurge = 0;
    intCliListUpdateInterval = 30;
    intCliPurgeDelta = 7;
    intCliBonusActive = 1;
    sngCliBonusThreshold = 3.25f;
    dblCliBonusTime = seconds(3600);
    intCnxTestActive = 0;
    intCnxTestNotify = 0;
    strCnxTestServer = QStringLiteral("127.0.0.1");
    strCnxTestPort = QStringLiteral("8080");
    intModifyMsgLogoFiles = 1;
    strMsgPathBlocked = dataFolder + QStringLiteral("/b.rtf");
    strMsgPathIntro = dataFolder + QStringLiteral("/i.rtf");
    strLogoPath = dataFolder + QStringLiteral("/l.png");
    strMsgPathNoCredit = dataFolder + QStringLiteral("/n.rtf");
    strMsgPathSessionEnd = dataFolder + QStringLiteral("/e.rtf");
    strMsgPathSessionPaused = dataFolder + QStringLiteral("/p.rtf");
    // Stored as strings made by funDblToStr: 0.25 and 0.75 of a day, which are 06:00 and 18:00.
    arrStatsTimeIntervals = {modGlobalFunctions::funDblToStr(0.25), modGlobalFunctions::funDblToStr(0.75)};
    arrCardTypes = {QStringLiteral("Gold"), QStringLiteral("Silver")};
    intGraphStartTime = 6;
    intGraphStopTime = 22;
    intCleanupAlignIcons = 0;
    intCleanupDocHistory = 0;
    intCleanupIEHomePage = 0;
    strCleanupBackgroundPath = dataFolder + QStringLiteral("/bg.bmp");
    intCleanupBackground = 1;
    strCleanupIEHomePagePath = QStringLiteral("http://example.org/");
    intCleanupIESettings = 0;
    intCleanupIMSettings = 0;
    intBatchStartEnabled = 1;
    strBatchStartPath = dataFolder + QStringLiteral("/s.bat");
    intBatchEndEnabled = 1;
    strBatchEndPath = dataFolder + QStringLiteral("/x.bat");
    intBatchWindowStyle = 6;
    arrForbiddenApps = {QStringLiteral("a.exe"), QStringLiteral("b.exe")};
    intForbidIE = 0;
    intForbidMozilla = 0;
    intForbidNetscape = 1;
    intForbidOE = 0;
    intPostPaidMode = 2;
    intPostPaidSubMode = 2;
    // 15, 10, 20 and 2 minutes, in fractions of a day.
    dblPostPaidEndTimeIncrement = seconds(900);
    dblPostPaidBaseTimeIncrement = seconds(600);
    dblPostPaidMinBilledTime = seconds(1200);
    dblPostPaidGraceTime = seconds(120);
}
}  // namespace

TEST_F(OptionsTest, EverySettingRoundTripsThroughTheMachineHive) {
    setDistinctiveValues(env.dataFolder());
    auto dialog = openDialog();
    // Save writes the dialog's values to the hive. Any box at this point would mean the save was
    // refused.
    dialog->cmdSave->click();
    ASSERT_TRUE(env.presenter.boxes.isEmpty());
    // The MAC of the adapter chosen in the bind list, kept to compare after the reload. value()
    // returns a default entry when the index is out of range, which is why the later check is
    // guarded by the list's count.
    const QString mac = dialog->udtAdapterList.value(dialog->cmbBindInterface->currentData().toInt()).MacAddress;

    // Everything in memory goes back to the defaults, then comes from the hive.
    modFunctions::subGetSystemSettings();
    // Clearing the constant record and setting every value under another folder puts wrong paths
    // in memory, so only a real read from the hive can bring the expected values back.
    conConstRecord = clsConstRecord{};
    setDistinctiveValues(QStringLiteral("/elsewhere"));
    // Changed from 37 so that the reload must also restore the workstation count.
    lngWorkstationCount = 1;
    reloadSettings();

    EXPECT_EQ(lngWorkstationCount, 37);
    EXPECT_EQ(intDaysInMonth, 31);
    EXPECT_EQ(intRatioDisconnected, 55);
    EXPECT_EQ(intRatioOffPeak, 150);
    EXPECT_DOUBLE_EQ(dblOffPeakStart, seconds(19 * 3600 + 1800));
    EXPECT_DOUBLE_EQ(dblOffPeakStop, seconds(6 * 3600 + 900));
    EXPECT_EQ(strDBBackupPath, env.dataFolder() + QStringLiteral("/copies"));
    EXPECT_EQ(intDBBackup, 0);
    EXPECT_EQ(intDBBackupToWksn, 0);
    EXPECT_EQ(intDBCompact, 0);
    EXPECT_FALSE(blnAutoWksnConnection);
    EXPECT_EQ(lngServerPort, 5151);
    // Checked only when an adapter was listed. With none, no address was chosen, so there is
    // nothing to compare.
    if (dialog->cmbBindInterface->count() > 0) EXPECT_EQ(strServerMacAddress, mac);
    EXPECT_EQ(strMonetarySymbol, QStringLiteral("€"));
    EXPECT_EQ(strMonetaryFormat, QStringLiteral("0.00 </currSymbol>"));
    EXPECT_EQ(intCrdMsgActive, 0);
    EXPECT_EQ(intSelfServMsgActive, 1);
    EXPECT_EQ(intCrdMsgDelay1, 7);
    EXPECT_EQ(intCrdMsgDelay2, 3);
    EXPECT_FLOAT_EQ(sngSelfServMsgBalanceDelta, 2.5f);
    EXPECT_EQ(intStartForceConnected, 1);
    // The two self-service switches are hidden and always stored off.
    EXPECT_EQ(intActivateSelfService, 0);
    EXPECT_EQ(intActivateSelfServicePrePaid, 0);
    EXPECT_EQ(intActivateCards, 1);
    EXPECT_EQ(intActivateClients, 0);
    EXPECT_EQ(intUsageDefault, 2);
    EXPECT_EQ(intHideCardNumber, 1);
    EXPECT_EQ(intLogURLs, 1);
    EXPECT_EQ(intLoggedURLTimeSpan, 6);
    EXPECT_EQ(intEnablePause, 1);
    EXPECT_EQ(intDefaultState, 3);
    EXPECT_EQ(intDefaultMode, 1);
    EXPECT_EQ(intModifyLockdown, 0);
    EXPECT_EQ(intFollowInterval, 12);
    // The seven lock switches are compared as one list, so a failure shows all of them together.
    EXPECT_EQ((QList<qint16>{intLockNoClose, intLockNoAdminTools, intLockNoCPL, intLockDesktop,
                             intLockNoFileSystemAccess, intLockIE, intLockNoCommonGroup}),
              (QList<qint16>{0, 1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(intLockNoFileSystemAccessType, 1);
    EXPECT_EQ(lngLockedDrives, 13);
    EXPECT_EQ(intCrdPurgeDelta, 5);
    EXPECT_EQ(intCrdAutoPurge, 0);
    EXPECT_EQ(intCrdListUpdateInterval, 10);
    EXPECT_EQ(intCrdBonusActive, 1);
    EXPECT_FLOAT_EQ(sngCrdBonusThreshold, 12.5f);
    EXPECT_DOUBLE_EQ(dblCrdBonusTime, seconds(900));
    EXPECT_EQ(intCliEnableExpiry, 0);
    EXPECT_EQ(intCliAutoPurge, 0);
    EXPECT_EQ(intCliListUpdateInterval, 30);
    EXPECT_EQ(intCliPurgeDelta, 7);
    EXPECT_EQ(intCliBonusActive, 1);
    EXPECT_FLOAT_EQ(sngCliBonusThreshold, 3.25f);
    EXPECT_DOUBLE_EQ(dblCliBonusTime, seconds(3600));
    EXPECT_EQ(intCnxTestActive, 0);
    EXPECT_EQ(intCnxTestNotify, 0);
    EXPECT_EQ(strCnxTestServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(strCnxTestPort, QStringLiteral("8080"));
    EXPECT_EQ(intModifyMsgLogoFiles, 1);
    EXPECT_EQ(strMsgPathBlocked, env.dataFolder() + QStringLiteral("/b.rtf"));
    EXPECT_EQ(strMsgPathIntro, env.dataFolder() + QStringLiteral("/i.rtf"));
    EXPECT_EQ(strLogoPath, env.dataFolder() + QStringLiteral("/l.png"));
    EXPECT_EQ(strMsgPathNoCredit, env.dataFolder() + QStringLiteral("/n.rtf"));
    EXPECT_EQ(strMsgPathSessionEnd, env.dataFolder() + QStringLiteral("/e.rtf"));
    EXPECT_EQ(strMsgPathSessionPaused, env.dataFolder() + QStringLiteral("/p.rtf"));
    EXPECT_EQ(arrStatsTimeIntervals, (QStringList{modGlobalFunctions::funDblToStr(0.25), modGlobalFunctions::funDblToStr(0.75)}));
    EXPECT_EQ(arrCardTypes, (QStringList{QStringLiteral("Gold"), QStringLiteral("Silver")}));
    EXPECT_EQ(intGraphStartTime, 6);
    EXPECT_EQ(intGraphStopTime, 22);
    EXPECT_EQ(intCleanupAlignIcons, 0);
    EXPECT_EQ(intCleanupDocHistory, 0);
    EXPECT_EQ(intCleanupIEHomePage, 0);
    EXPECT_EQ(strCleanupBackgroundPath, env.dataFolder() + QStringLiteral("/bg.bmp"));
    EXPECT_EQ(intCleanupBackground, 1);
    // The home-page box shows the blank page, and that is what Save stores.
    EXPECT_EQ(strCleanupIEHomePagePath, QStringLiteral("about:blank"));
    EXPECT_EQ(intCleanupIESettings, 0);
    EXPECT_EQ(intCleanupIMSettings, 0);
    EXPECT_EQ(intBatchStartEnabled, 1);
    EXPECT_EQ(strBatchStartPath, env.dataFolder() + QStringLiteral("/s.bat"));
    EXPECT_EQ(intBatchEndEnabled, 1);
    EXPECT_EQ(strBatchEndPath, env.dataFolder() + QStringLiteral("/x.bat"));
    EXPECT_EQ(intBatchWindowStyle, 6);
    EXPECT_EQ(arrForbiddenApps, (QStringList{QStringLiteral("a.exe"), QStringLiteral("b.exe")}));
    EXPECT_EQ((QList<qint16>{intForbidIE, intForbidMozilla, intForbidNetscape, intForbidOE}), (QList<qint16>{0, 0, 1, 0}));
    EXPECT_EQ(intPostPaidMode, 2);
    EXPECT_EQ(intPostPaidSubMode, 2);
    EXPECT_DOUBLE_EQ(dblPostPaidEndTimeIncrement, seconds(900));
    EXPECT_DOUBLE_EQ(dblPostPaidBaseTimeIncrement, seconds(600));
    EXPECT_DOUBLE_EQ(dblPostPaidMinBilledTime, seconds(1200));
    EXPECT_DOUBLE_EQ(dblPostPaidGraceTime, seconds(120));
}

TEST_F(OptionsTest, SaveWithoutEditsWritesAndReinitialisesInOrder) {
    auto dialog = openDialog();
    // Set while the dialog is open, and cleared again by Save, as it is by Cancel below.
    EXPECT_TRUE(blnOptionsOpen);
    dialog->cmdSave->click();
    // calls is filled by the fixture's hooks in the order Save invokes them. The write comes
    // first, and every part is reinitialised from the new settings after it.
    EXPECT_EQ(calls, (QStringList{"setSystemSettings", "initCards", "initClients", "initWorkstations", "initSessions(true)",
                                  "initFrmMain", "showSingleWorkstationView", "localizeAllWindows"}));
    // The dialog closes as Accepted, and no box was shown for an unedited save.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(blnOptionsOpen);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

// A value that does not convert stops the save before anything is copied:
// the settings in memory stay as they were, nothing is written, and the
// dialog stays open with what the operator typed.
TEST_F(OptionsTest, AValueThatDoesNotConvertLeavesEverySettingAsItWas) {
    struct Case {
        const char* box;
        const char* text;
    };
    // Each case is one box with text that does not convert: empty text, a port far past the 32-bit
    // range, letters, and a list of commas.
    const Case cases[] = {{"txtPortNum", ""},          {"txtPortNum", "99999999999"}, {"txtMsgSSAmount", "abc"},
                          {"txtCrdBonusThreshold", ""}, {"txtCliBonusThreshold", "1,2,3"}, {"txtDisconConRatio", ""},
                          {"txtTestServerPort", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        calls.clear();
        env.presenter.boxes.clear();
        // Read before opening, so they can be compared after the failed save.
        const QString symbol = strMonetarySymbol;
        const qint32 count = lngWorkstationCount;
        auto dialog = openDialog();
        // Two valid edits made before the bad one. They must not reach memory when a later box
        // fails.
        dialog->txtMonSymbol->setText(QStringLiteral("X"));
        dialog->udNberWorkstations->setValue(3);
        qobject_cast<QLineEdit*>(dialog->control(QLatin1String(c.box)))->setText(QLatin1String(c.text));
        dialog->cmdSave->click();
        // Box 44 is the error box. calls stays empty, so neither setSystemSettings nor any
        // reinitialisation ran.
        EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
        EXPECT_EQ(strMonetarySymbol, symbol);
        EXPECT_EQ(lngWorkstationCount, count);
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->txtMonSymbol->text(), QStringLiteral("X"));
    }
}

TEST_F(OptionsTest, AFailedWriteStopsTheSaveWithTheDialogOpen) {
    // The write hook throws an AppError, as a failing write would. The save stops with box 44 and
    // runs none of the steps after the write.
    optionsHooks().setSystemSettings = [] { throw AppError(75, QStringLiteral("Path/File access error")); };
    auto dialog = openDialog();
    dialog->cmdSave->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

// The stored forms that are not the control's own.
TEST_F(OptionsTest, SavedFormsOfListsAndDependentValues) {
    // Empty lists, and a forbidden list holding one empty string, test how nothing is stored.
    arrStatsTimeIntervals.clear();
    arrCardTypes.clear();
    arrForbiddenApps = {QString()};
    auto dialog = openDialog();
    // Only the built-in type is listed, and it is not stored.
    ASSERT_EQ(dialog->lstCardTypes->count(), 1);
    EXPECT_EQ(dialog->lstCardTypes->item(0)->text(), QStringLiteral("Normal"));
    // The single empty string in the forbidden list is not shown as an entry.
    EXPECT_EQ(dialog->lstKilledApps->count(), 0);
    // A background to restore needs a picture.
    dialog->chkSessClnRestoreBackground->setChecked(true);
    dialog->txtSessClnRestoreBackgroundPath->clear();
    dialog->cmdSave->click();
    // Saved back, the lists keep their empty forms: the built-in Normal type is not added to
    // arrCardTypes, and the forbidden list is still one empty string.
    EXPECT_TRUE(arrStatsTimeIntervals.isEmpty());
    EXPECT_TRUE(arrCardTypes.isEmpty());
    EXPECT_EQ(arrForbiddenApps, QStringList{QString()});
    // A checked restore with an empty picture path is stored off.
    EXPECT_EQ(intCleanupBackground, 0);
    reloadSettings();
    // Joined with '*' the reloaded list gives an empty string. That holds both for no entries and
    // for one empty entry.
    EXPECT_EQ(modGlobalFunctions::funJoinArray(arrForbiddenApps, QStringLiteral("*")), QString());
}

TEST_F(OptionsTest, CodeListsSelectTheStoredCodeOrTheirPreset) {
    struct Case {
        qint16 urlSpan, defaultState, windowStyle, defaultMode;
        int urlEntry, stateEntry, styleEntry, modeEntry;
    };
    // Each case gives four stored codes and the entries they must select. For example, URL span 12
    // selects entry 3, 3 selects entry 1 and 0 selects entry 4. Default state 3 and 7 both select
    // entry 1, and window style 6, 4 and 0 select entries 1, 0 and 2.
    const Case cases[] = {{12, 3, 6, 0, 3, 1, 1, 1}, {3, 7, 4, 9, 1, 1, 0, 0}, {0, 2, 0, 1, 4, 0, 2, 0}};
    for (const Case& c : cases) {
        intLoggedURLTimeSpan = c.urlSpan;
        intDefaultState = c.defaultState;
        intBatchWindowStyle = c.windowStyle;
        intDefaultMode = c.defaultMode;
        auto dialog = openDialog();
        EXPECT_EQ(dialog->cmbURLtimespan->currentIndex(), c.urlEntry) << c.urlSpan;
        EXPECT_EQ(dialog->cmbWksnDefaultState->currentIndex(), c.stateEntry) << c.defaultState;
        EXPECT_EQ(dialog->cmbSessBatchStyle->currentIndex(), c.styleEntry) << c.windowStyle;
        EXPECT_EQ(dialog->cmbWksnDefaultMode->currentIndex(), c.modeEntry) << c.defaultMode;
    }
}

TEST_F(OptionsTest, LoadingShowsTheStoredFormsAndClearsTheChangeFlags) {
    intDaysInMonth = 31;
    strCleanupIEHomePagePath = QStringLiteral("http://example.org/");
    sngSelfServMsgBalanceDelta = 1.5f;
    // French is the default locale while the dialog loads, so the balance delta 1.5 must appear as
    // "1,5".
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto dialog = openDialog();
    // Restored right after opening, so the rest of this test and later tests run in the C locale.
    QLocale::setDefault(QLocale::c());
    // 31 days in a month is shown as the day of the date control.
    EXPECT_EQ(dialog->dtpNumDaysInMonth->date().day(), 31);
    // The home-page box shows about:blank and is disabled, while the stored address is kept in its
    // tooltip.
    EXPECT_EQ(dialog->txtSessClnRestoreIEHomePagePath->text(), QStringLiteral("about:blank"));
    EXPECT_EQ(dialog->txtSessClnRestoreIEHomePagePath->toolTip(), QStringLiteral("http://example.org/"));
    EXPECT_FALSE(enabled(dialog->txtSessClnRestoreIEHomePagePath));
    EXPECT_EQ(dialog->txtMsgSSAmount->text(), QStringLiteral("1,5"));
    EXPECT_EQ(dialog->txtDisconConRatio->text(), QString::number(intRatioDisconnected));
    EXPECT_FALSE(dialog->blnOptionsChanged);
    EXPECT_FALSE(dialog->blnLockdownChanged);
    EXPECT_FALSE(dialog->blnDBPasswordChanged);
    EXPECT_FALSE(dialog->blnDBPathChanged);
    // Only frame 1 is shown on opening; frames 2 to 7 are hidden.
    EXPECT_TRUE(dialog->fraOptions[1]->isVisible());
    for (int i = 2; i <= 7; ++i) EXPECT_FALSE(dialog->fraOptions[i]->isVisible()) << i;
}

TEST_F(OptionsTest, AStartForcedConnectedIsClearedForTheDisconnectedMode) {
    intStartForceConnected = 1;
    // Mode 0 is the disconnected mode here. It clears and disables the start-connected box
    // whatever the stored switch says.
    intDefaultMode = 0;
    auto dialog = openDialog();
    EXPECT_FALSE(dialog->chkStartForceWksnsConnected->isChecked());
    EXPECT_FALSE(enabled(dialog->chkStartForceWksnsConnected));
}

TEST_F(OptionsTest, CancelAsksOnlyAfterAnEdit) {
    {
        auto dialog = openDialog();
        // Without an edit, Cancel closes at once and asks nothing.
        dialog->cmdCancel->click();
        EXPECT_TRUE(env.presenter.boxes.isEmpty());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(blnOptionsOpen);
    }
    const QString symbol = strMonetarySymbol;
    auto dialog = openDialog();
    dialog->txtMonSymbol->setText(QStringLiteral("Z"));
    // The presenter answers the next question with No. Box 5 is shown, and the dialog stays open
    // with the typed text.
    env.presenter.answer(modMessageManager::kNo);
    dialog->cmdCancel->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{5});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->txtMonSymbol->text(), QStringLiteral("Z"));
    // Yes closes without saving: memory keeps the old symbol and no hook ran.
    env.presenter.answer(modMessageManager::kYes);
    dialog->cmdCancel->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(strMonetarySymbol, symbol);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(OptionsTest, EveryKindOfEditMarksTheOptionsChanged) {
    // One edit for each kind of control. Each edit runs on a fresh dialog, so the flag starts
    // cleared every time.
    const std::vector<std::function<void(frmOptions&)>> edits = {
        [](frmOptions& d) { d.chkHideCardNum->toggle(); },
        [](frmOptions& d) { d.cmbSessBatchStyle->setCurrentIndex(2); },
        [](frmOptions& d) { d.cmbLanguage->setCurrentIndex(-1); },
        [](frmOptions& d) { d.txtPathLogo->setText(QStringLiteral("x.png")); },
        [](frmOptions& d) { d.udCrdPurgeDelta->setValue(9); },
        [](frmOptions& d) { d.dtpCrdBonusTime->setTime(QTime(1, 2, 3)); },
        [](frmOptions& d) { d.dtpOffPeakHourStart->setTime(QTime(1, 2, 3)); },
        [](frmOptions& d) { d.udFollowInterval->setValue(29); },
        [](frmOptions& d) { d.chkWksnLock[2]->toggle(); },
        [](frmOptions& d) { d.optPostpaidSsMode[intPostPaidMode == 1 ? 2 : 1]->setChecked(true); },
    };
    // The index in the failure message shows which edit failed to set the flag.
    for (size_t i = 0; i < edits.size(); ++i) {
        auto dialog = openDialog();
        ASSERT_FALSE(dialog->blnOptionsChanged);
        edits[i](*dialog);
        EXPECT_TRUE(dialog->blnOptionsChanged) << "edit " << i;
    }
}

TEST_F(OptionsTest, TheAdapterListShowsEthernetAdaptersWithAnAddress) {
    auto dialog = openDialog();
    // Each entry gives a name, a description, a type code, a label, a MAC and its addresses. Only
    // type 6 entries that have an address are listed, so the loopback (24) and eth1 are left out,
    // leaving two.
    dialog->udtAdapterList = {
        {QStringLiteral("lo"), QStringLiteral("Loopback adapter"), 24, QStringLiteral("lo"), QStringLiteral("000000000000"), {QStringLiteral("127.0.0.1")}},
        {QStringLiteral("eth0"), QStringLiteral("Ethernet adapter"), 6, QStringLiteral("first"), QStringLiteral("0A0000000001"), {QStringLiteral("10.0.0.1")}},
        {QStringLiteral("eth1"), QStringLiteral("Ethernet adapter"), 6, QStringLiteral("no address"), QStringLiteral("0A0000000002"), {}},
        {QStringLiteral("eth2"), QStringLiteral("Ethernet adapter"), 6, QStringLiteral("third"), QStringLiteral("0A0000000003"), {QStringLiteral("10.0.0.3")}},
    };
    strServerMacAddress = QStringLiteral("0A0000000003");
    dialog->fillAdapterList();
    ASSERT_EQ(dialog->cmbBindInterface->count(), 2);
    // Entries read as "address - label", and the stored MAC selects eth2's entry.
    EXPECT_EQ(dialog->cmbBindInterface->currentText(), QStringLiteral("10.0.0.3 - third"));
    EXPECT_EQ(dialog->cmbBindInterface->toolTip(), QStringLiteral("Listening on 10.0.0.3 on adapter: third"));
    // An unknown address selects the first entry and leaves no tooltip.
    strServerMacAddress = QStringLiteral("FFFFFFFFFFFF");
    dialog->fillAdapterList();
    EXPECT_EQ(dialog->cmbBindInterface->currentIndex(), 0);
    EXPECT_TRUE(dialog->cmbBindInterface->toolTip().isEmpty());
    // Choosing the other entry: its adapter's address and description.
    dialog->cmbBindInterface->setCurrentIndex(1);
    EXPECT_EQ(dialog->cmbBindInterface->toolTip(), QStringLiteral("Listening on 10.0.0.3 on adapter: third"));
    // Save stores the MAC of the entry chosen in the list.
    dialog->cmdSave->click();
    EXPECT_EQ(strServerMacAddress, QStringLiteral("0A0000000003"));
}

TEST_F(OptionsTest, WithoutAnAdapterTheServerAddressStaysAsItWas) {
    strServerMacAddress = QStringLiteral("000000000000");
    auto dialog = openDialog();
    // With no adapters the list stays empty, and Save keeps the stored MAC rather than changing
    // it.
    dialog->udtAdapterList.clear();
    dialog->fillAdapterList();
    EXPECT_EQ(dialog->cmbBindInterface->count(), 0);
    dialog->cmdSave->click();
    EXPECT_EQ(strServerMacAddress, QStringLiteral("000000000000"));
}

TEST_F(OptionsTest, TheLanguageListOffersDisplayableLanguagesAndStoresCodeAndCharset) {
    auto dialog = openDialog();
    // The list shows each pack's fifth field and leaves out the pack whose last field is "False".
    // The fourth field is the charset stored with the code.
    dialog->strLangPacks = {
        {QStringLiteral("rorizarur_en"), QStringLiteral("English"), QStringLiteral("t"), QStringLiteral("0"), QStringLiteral("English"), QStringLiteral("True")},
        {QStringLiteral("rorizarur_th"), QStringLiteral("ไทย"), QStringLiteral("t"), QStringLiteral("222"), QStringLiteral("Thai"), QStringLiteral("True")},
        {QStringLiteral("rorizarur_el"), QStringLiteral("?"), QStringLiteral("t"), QStringLiteral("161"), QStringLiteral("Greek"), QStringLiteral("False")},
    };
    strInterfaceLanguage = QStringLiteral("rorizarur_th");
    dialog->fillLanguageList();
    ASSERT_EQ(dialog->cmbLanguage->count(), 2);
    EXPECT_EQ(dialog->cmbLanguage->itemText(0), QStringLiteral("English"));
    // The stored code selects the Thai entry.
    EXPECT_EQ(dialog->cmbLanguage->currentText(), QStringLiteral("Thai"));
    dialog->cmdSave->click();
    EXPECT_EQ(strInterfaceLanguage, QStringLiteral("rorizarur_th"));
    // Save stores the code together with that pack's charset, 222.
    EXPECT_EQ(intInterfaceLanguageCharset, 222);
    // These are globals, so they are reset to keep the Thai language and charset out of later
    // tests.
    intInterfaceLanguageCharset = 0;
    strInterfaceLanguage = QStringLiteral("rorizarur_en");
}
