#pragma once
// Every system setting (machine hive) and user setting (user hive) in a global
// of its own, named with its type prefix: int 16-bit, lng 32-bit, sng single,
// dbl double (day numbers), bln Boolean, str text, arr list of texts.

#include <QString>
#include <QStringList>

// The data folder, set by the start-up before any setting is read.
extern QString strDataFolder;

// "General"
extern QString strAdminPassword;
extern QString strMonetarySymbol;
extern QString strMonetaryFormat;
extern qint16 intDaysInMonth;
extern QString strLogFilePath;
extern QString strInterfaceLanguage;
extern qint16 intInterfaceLanguageCharset;
extern qint16 intConfigWizard;
extern qint16 intConfigWizardUser;   // the same value name under the user root

// "Workstations"
extern qint32 lngWorkstationCount;   // tile count
extern qint16 intStartForceConnected;
extern qint16 intActivateSelfService;
extern qint16 intActivateSelfServicePrePaid;
extern qint16 intActivateCards;
extern qint16 intActivateClients;
extern qint16 intUsageDefault;
extern qint16 intFollowInterval;
extern qint16 intHideCardNumber;
extern qint16 intLogURLs;
extern qint16 intLoggedURLTimeSpan;
extern qint16 intEnablePause;
extern qint16 intDefaultState;
extern qint16 intDefaultMode;
extern qint16 intModifyLockdown;
extern QStringList arrMacAddresses;
extern qint16 intModifyMsgLogoFiles;
extern QString strLogoPath;

// "Workstations\Locks"
extern qint16 intLockNoClose;
extern qint16 intLockNoAdminTools;
extern qint16 intLockNoCPL;
extern qint16 intLockDesktop;
extern qint16 intLockIE;
extern qint16 intLockNoCommonGroup;
extern qint16 intLockNoFileSystemAccess;
extern qint16 intLockNoFileSystemAccessType;
extern qint32 lngLockedDrives;

// "DB"
extern QString strDBPath;
extern QString strDBBackupPath;
extern QString strDBPassword;
extern qint16 intDBBackup;
extern qint16 intDBMaxBackups;
extern qint16 intDBBackupToWksn;
extern qint16 intDBCompact;

// "Server"
extern QString strServerComputerName;
extern QString strServerMacAddress;
extern QString strServerIPAddress;
extern qint32 lngServerPort;
extern bool blnAutoWksnConnection;

// "Cards"
extern qint16 intCrdPurgeDelta;
extern qint16 intCrdAutoPurge;
extern qint16 intCrdListUpdateInterval;
extern QStringList arrCardTypes;
extern qint16 intCrdBonusActive;
extern float sngCrdBonusThreshold;
extern double dblCrdBonusTime;

// "Clients"
extern qint16 intCliEnableExpiry;
extern qint16 intCliPurgeDelta;
extern qint16 intCliAutoPurge;
extern qint16 intCliListUpdateInterval;
extern qint16 intCliBonusActive;
extern float sngCliBonusThreshold;
extern double dblCliBonusTime;

// "Postpaid Selfservice"
extern qint16 intPostPaidMode;
extern qint16 intPostPaidSubMode;
extern double dblPostPaidEndTimeIncrement;
extern double dblPostPaidBaseTimeIncrement;
extern double dblPostPaidMinBilledTime;
extern double dblPostPaidGraceTime;

// "Time ratios"
extern qint16 intRatioDisconnected;
extern qint16 intRatioOffPeak;
extern double dblOffPeakStart;
extern double dblOffPeakStop;

// "Workstations\Messages"
extern qint16 intCrdMsgActive;
extern qint16 intCrdMsgDelay1;
extern qint16 intCrdMsgDelay2;
extern qint16 intSelfServMsgActive;
extern float sngSelfServMsgBalanceDelta;

// "Internet connection testing"
extern qint16 intCnxTestActive;
extern QString strCnxTestServer;
extern QString strCnxTestPort;
extern qint16 intCnxTestNotify;

// "Stats"
extern QStringList arrStatsTimeIntervals;
extern qint16 intGraphStartTime;
extern qint16 intGraphStopTime;

// "Workstations\Message paths"
extern QString strMsgPathIntro;
extern QString strMsgPathBlocked;
extern QString strMsgPathNoCredit;
extern QString strMsgPathSessionEnd;
extern QString strMsgPathSessionPaused;

// "Session Cleanup"
extern qint16 intCleanupAlignIcons;
extern qint16 intCleanupDocHistory;
extern qint16 intCleanupBackground;
extern QString strCleanupBackgroundPath;
extern qint16 intCleanupIESettings;
extern qint16 intCleanupIEHomePage;
extern QString strCleanupIEHomePagePath;
extern qint16 intCleanupIMSettings;

// "Session Batch"
extern qint16 intBatchStartEnabled;
extern qint16 intBatchEndEnabled;
extern QString strBatchStartPath;
extern QString strBatchEndPath;
extern qint16 intBatchWindowStyle;

// "Disconnected Killed Apps"
extern qint16 intForbidIE;
extern qint16 intForbidMozilla;
extern qint16 intForbidNetscape;
extern qint16 intForbidOE;
extern QStringList arrForbiddenApps;

// User settings. The placement is in twips, held in 32 bits so that large
// screens do not overflow.
extern qint32 intMainWinHeight;
extern qint32 intMainWinWidth;
extern qint32 intMainWinTop;
extern qint32 intMainWinLeft;
extern qint16 intMainWinState;
extern QString strLastExportPath;
extern bool blnConsoleActive;
extern qint32 lngWorkstationSize;
extern QString strDefaultPrinterName;

namespace modFunctions {
void subGetSystemSettings();
void subSetSystemSettings();
void subGetUserSettings();
void subSetUserSettings();
qint32 funSettingsUpgradeSteps(qint32& version);
}  // namespace modFunctions

namespace modGlobalFunctions {
void funInitSettings(qint32 targetVersion);
}
