#pragma once
// The options dialog: every system setting an operator may change, on seven
// pages behind the administrator-password lock. Loading copies the settings
// held in memory into the controls; Save copies them back (after every value
// has converted), writes them and re-initialises the running system. The
// controls carry their design names as object names ("chkWksnLock_4" for
// element 4 of a control array); the control table (options_model.h) says
// which setting each shows.

#include "core/control_array.h"
#include "core/ip_helper.h"
#include "core/resources.h"
#include "options/options_model.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QTableWidget;
class QTimeEdit;
class UpDown;

// True while the options dialog is loaded.
extern bool blnOptionsOpen;
// The locked-drives mask being edited (bit i: drive letter A + i).
extern qint32 lngLockedDrivesPending;

class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* owner = nullptr);
    ~frmOptions() override;

    // The address the home-page box shows after loading and the blank
    // home-page button writes: the setting's default.
    static QString blankHomePage();

    Q_INVOKABLE void subLocalizeInterface();

    // ------------------------------------------------------------ state
    bool blnOptionsChanged = false;
    bool blnLockdownChanged = false;
    bool blnDBPasswordChanged = false;
    bool blnDBPathChanged = false;
    qint32 lngSelectedService = 0;
    modGlobalFunctions::LanguageList strLangPacks;  // [column][row]
    QVector<IPAdapterInfo> udtAdapterList;
    // True while the pages are locked (no rule enables anything then).
    bool isLocked() const { return locked_; }
    // Unlocks the pages as the administrator's password typed at the lock
    // does, for the administrator who has just set it (the first-run
    // wizard's way to the options); a dialog that failed to load stays locked.
    void unlockForAdministrator();

    // ------------------------------------------------- outside the pages
    QTabBar* tbsTabs;
    ControlArray<QFrame> fraOptions;  // the seven pages, 1 to 7
    QPushButton* cmdSave;
    QPushButton* cmdCancel;
    QFrame* fraLocked;
    QPushButton* chkLocked;           // the lock toggle (checked: unlocking asked for or done)
    QFrame* fraAdminPassword;
    QLabel* lblLockedPassword;
    QLineEdit* txtLockedPassword;
    QPushButton* cmdUnlockOptions;
    QLabel* lblLocked;
    QLabel* lblUnlocked;
    ControlArray<QLabel> lbl;         // captions, by design number
    ControlArray<QFrame> fra;         // fra(0) post-paid modes, fra(1) default usage, fra(3) time ratios

    // ------------------------------------------------------- page 1: general
    QLineEdit* txtMonSymbol;
    QLineEdit* txtMonFormat;
    QComboBox* cmbLanguage;
    QDateEdit* dtpNumDaysInMonth;
    QCheckBox* chkUsageSelfServicePostPaid;
    QCheckBox* chkUsageSelfServicePrePaid;
    QCheckBox* chkUsageCards;
    QCheckBox* chkUsageClients;
    ControlArray<QRadioButton> optUsageDefault;  // 1, 2, 4, 5: session types
    QRadioButton* optWksnCnxAuto;
    QRadioButton* optWksnCnxManual;
    QLineEdit* txtPortNum;
    QComboBox* cmbBindInterface;
    UpDown* udDisconConRatio;
    QLineEdit* txtDisconConRatio;
    UpDown* udOffPeak;
    QLineEdit* txtOffPeak;
    QTimeEdit* dtpOffPeakHourStart;
    QTimeEdit* dtpOffPeakHourStop;
    QLineEdit* txtDBPath;
    QPushButton* cmdDBPath;
    QLineEdit* txtDBPasswd;
    QCheckBox* chkBackupDB;
    QLineEdit* txtDBBackupPath;
    QPushButton* cmdDBBackupPath;
    QCheckBox* chkBackupDBSendToWksn;
    QCheckBox* chkCompactDB;
    QCheckBox* chkCnxTesting;
    QLineEdit* txtTestServerName;
    QLineEdit* txtTestServerPort;
    QCheckBox* chkWksnNotification;

    // -------------------------------------------------- page 2: workstations
    UpDown* udNberWorkstations;
    QLabel* lblNberWorkstations;
    UpDown* udFollowInterval;
    QLabel* lblFollowInterval;
    QCheckBox* chkStartForceWksnsConnected;
    QComboBox* cmbWksnDefaultState;
    QComboBox* cmbWksnDefaultMode;
    QCheckBox* chkEnablePause;
    QCheckBox* chkEnableLoggingURLs;
    QComboBox* cmbURLtimespan;
    QCheckBox* chkWksnLockdown;
    ControlArray<QCheckBox> chkWksnLock;  // 0 to 6
    QComboBox* cmbWksnLockDrives;
    QPushButton* cmdWksnLockDrives;
    QCheckBox* chkMsgCard;
    UpDown* udMsg1CardMinutes;
    QLabel* lblMsg1CardMinutes;
    UpDown* udMsg2CardMinutes;
    QLabel* lblMsg2CardMinutes;
    QCheckBox* chkMsgSS;
    QLineEdit* txtMsgSSAmount;
    QCheckBox* chkWksnMsgLogoUpload;
    // The six file rows: path box, browse, open with the default program, preview.
    QLineEdit *txtPathIntro, *txtPathBlocked, *txtPathNoCredit, *txtPathSessionEnd, *txtPathSessionPaused, *txtPathLogo;
    QPushButton *cmdPathIntro, *cmdPathBlocked, *cmdPathNoCredit, *cmdPathSessionEnd, *cmdPathSessionPaused, *cmdPathLogo;
    QPushButton *cmdShellIntro, *cmdShellBlocked, *cmdShellNoCredit, *cmdShellSessionEnd, *cmdShellSessionPaused,
        *cmdShellLogo;
    QPushButton *cmdPrevIntro, *cmdPrevBlocked, *cmdPrevNoCredit, *cmdPrevSessionEnd, *cmdPrevSessionPaused, *cmdPrevLogo;

    // -------------------------------------------------- page 3: service mode
    ControlArray<QRadioButton> optPostpaidSsMode;            // 1, 2
    ControlArray<QRadioButton> optPostpaidSsModeRechSubMode; // 1, 2
    ControlArray<QFrame> fraPostpaidSsMode;                  // 1, 2
    QTimeEdit* dtpPostpaidSsBaseIncr;
    QTimeEdit* dtpPostpaidSsEndIncr;
    QTimeEdit* dtpPostpaidSsMinTime;
    QTimeEdit* dtpPostpaidSsGraceTime;
    QListWidget* lstPostpaidSsRecharges;
    UpDown* udPostpaidSsRecharges;
    QCheckBox* chkSessClnAlignDesktopIcons;
    QCheckBox* chkSessClnDeleteDocHistory;
    QCheckBox* chkSessClnRestoreBackground;
    QLineEdit* txtSessClnRestoreBackgroundPath;
    QPushButton* cmdPathBackground;
    QPushButton* cmdRetreaveCurrentBackground;
    QCheckBox* chkSessClnRestoreIESettings;
    QCheckBox* chkSessClnRestoreIMs;
    QCheckBox* chkSessClnRestoreIEHomePage;
    QLineEdit* txtSessClnRestoreIEHomePagePath;
    QPushButton* cmdBlankIEHomePage;
    QCheckBox* chkSessBatchStart;
    QLineEdit* txtSessBatchStart;
    QPushButton* cmdSessBachStartPath;
    QPushButton* cmdSessBachStartOpen;
    QCheckBox* chkSessBatchEnd;
    QLineEdit* txtSessBatchEnd;
    QPushButton* cmdSessBachEndPath;
    QPushButton* cmdSessBachEndOpen;
    QComboBox* cmbSessBatchStyle;
    QCheckBox* chkForbidIE;
    QCheckBox* chkForbidMozilla;
    QCheckBox* chkForbidNetscape;
    QCheckBox* chkForbidOE;
    QListWidget* lstKilledApps;
    QLineEdit* txtAppName;
    QPushButton* cmdForbidAppAdd;
    QPushButton* cmdForbidAppDelete;
    QPushButton* cmdPathForbidApps;

    // --------------------------------------------- page 4: cards and members
    QCheckBox* chkHideCardNum;
    UpDown* udCrdPurgeDelta;
    QLabel* lblCrdPurgeDelta;
    QCheckBox* chkCrdAutoPurge;
    UpDown* udCrdListFillInterval;
    QLabel* lblCrdListFillInterval;
    QCheckBox* chkCrdBonus;
    QLineEdit* txtCrdBonusThreshold;
    QTimeEdit* dtpCrdBonusTime;
    QListWidget* lstCardTypes;
    QLineEdit* txtCrdTypeNew;
    QPushButton* cmdCrdTypeAdd;
    QPushButton* cmdCrdTypeDelete;
    QCheckBox* chkCliEnableExpiry;
    UpDown* udCliPurgeDelta;
    QLabel* lblCliPurgeDelta;
    QCheckBox* chkCliAutoPurge;
    UpDown* udCliListFillInterval;
    QLabel* lblCliListFillInterval;
    QCheckBox* chkCliBonus;
    QLineEdit* txtCliBonusThreshold;
    QTimeEdit* dtpCliBonusTime;

    // ------------------------------------------------------ page 5: tariffs
    QFrame* shpRechargeGrid;
    QTableWidget* fxgRecharges;
    QLineEdit* txtRechargeCaption;
    QTimeEdit* dtpRechargeTime;
    QLineEdit* txtRechargePrice;
    QSpinBox* dtpRechargeValidity;
    QComboBox* cmbRechargeValidityType;
    QCheckBox* chkRechargeCrd;
    QCheckBox* chkRechargeCli;
    QCheckBox* chkRechargePreSs;
    QCheckBox* chkRechargePostSs;
    QCheckBox* chkRechargeTimeUnlimited;
    QPushButton* cmdRechargeAdd;
    QPushButton* cmdRechargeModify;
    QPushButton* cmdRechargeDelete;

    // -------------------------------------------------------- page 6: goods
    QFrame* shpServiceGrid;
    QTableWidget* fxgServices;
    QLineEdit* txtServiceLabel;
    QLineEdit* txtServicePrice;
    QLineEdit* txtServiceStock;
    QLineEdit* txtServiceStockAlert;
    ControlArray<QRadioButton> optServiceStockMode;  // 0, 1
    QPushButton* cmdServiceNew;
    QPushButton* cmdServiceAdd;
    QPushButton* cmdServiceAddCancel;
    QPushButton* cmdServiceModify;
    QPushButton* cmdServiceDelete;

    // --------------------------------------------------- page 7: statistics
    UpDown* udStatsGraphStart;
    QLabel* lblStatsGraphStart;
    UpDown* udStatsGraphStop;
    QLabel* lblStatsGraphStop;
    QListWidget* lstStatsTimes;
    QTimeEdit* dtpStatsTime;
    QPushButton* cmdStatsTimeAdd;
    QPushButton* cmdStatsTimeDelete;
    ControlArray<QRadioButton> optStatsGraphType;  // 0, 1

    // Every control of the dialog, in the order of the design (what the lock
    // walks).
    const QList<QWidget*>& controls() const { return controls_; }
    // The control of that object name; nullptr when the dialog has none.
    QWidget* control(const QString& name) const;
    // Runs `handler` when an entry of `list` is chosen: by a click on it or,
    // the list having the focus, by the keys that select it (the arrows,
    // Home, End). Left to the click alone, an operator working by keyboard
    // could not act on the entry a screen reader had just said.
    void whenChosen(QListWidget* list, QObject* context, std::function<void()> handler);

    // --------------------------------------------------------- handlers
    void Form_Load();
    void tbsTabs_Click();
    void cmdCancel_Click();
    void cmdSave_Click();

    // Lock (options_lock.cpp).
    void chkLocked_Click();
    void cmdUnlockOptions_Click();
    // Unlocks with the password typed, the focus then on `focusTo`.
    void unlockOptions(QWidget* focusTo);
    void subLockOptions();
    void subUnlockOptions();
    // The enabling rules: each dependent control follows the control that
    // drives it. The page handlers and the unlock run it; nothing while locked.
    void subApplyEnablingRules();

    // General page.
    void cmbBindInterface_Click();
    void optWksnCnx_Click();
    void txtPort_Change(QLineEdit* box);
    void txtPort_LostFocus(QLineEdit* box);
    void chkBackupDB_Click();
    void cmdDBPath_Click();
    void cmdDBBackupPath_Click();
    void txtDBPath_Change();
    void txtDBPasswd_Change();
    void txtDBBackupPath_Change();

    // Service modes and time ratios.
    void chkUsage_Click(QCheckBox* sw);
    void optUsageDefault_Click();
    void subSelectDefaultUsage();
    void percentSpinner_Change(UpDown* spinner, QLineEdit* box);
    void percentBox_LostFocus(UpDown* spinner, QLineEdit* box);

    // Workstations page.
    void chkWksnLockdown_Click();
    void chkWksnLock_Click(int index);
    void cmbWksnDefaultMode_Click();
    void chkEnableLoggingURLs_Click();
    void udMsg1CardMinutes_Change();
    void udMsg2CardMinutes_Change();
    void txtMsgSSAmount_LostFocus();
    // Locked drives.
    void cmbWksnLockDrives_Click();
    void cmdWksnLockDrives_Click();
    static QString funWksnLockDrivesStr(qint32 mask);

    // Message and logo files.
    void chkWksnMsgLogoUpload_Click();
    void cmdPath_Click(int row);
    void cmdShell_Click(int row);
    void cmdPrev_Click(int row);
    // False, after a box naming it, when the files are sent to the
    // workstations and one of them is larger than the preview reads.
    bool workstationFilesFit();

    // Clean-up, batch files and forbidden applications.
    void cmdBlankIEHomePage_Click();
    void cmdPathBackground_Click();
    void cmdRetreaveCurrentBackground_Click();
    void cmdSessBachPath_Click(bool start);
    void cmdSessBachOpen_Click(bool start);
    void txtAppName_Change();
    void cmdForbidAppAdd_Click();
    void cmdForbidAppDelete_Click();
    void lstKilledApps_Click();
    void cmdPathForbidApps_Click();

    // Post-paid modes (the reference list and the pickers' bounds are the set-up's).
    void optPostpaidSsMode_Click(int index);
    void optPostpaidSsModeRechSubMode_Click(int index);

    // Cards and members page.
    void chkCrdBonus_Click();
    void chkCliBonus_Click();
    void chkCliEnableExpiry_Click();
    void txtCrdBonusThreshold_LostFocus();
    void txtCrdTypeNew_Change();
    void cmdCrdTypeAdd_Click();
    void cmdCrdTypeDelete_Click();
    void lstCardTypes_Click();

    // Statistics page.
    void cmdStatsTimeAdd_Click();
    void cmdStatsTimeDelete_Click();
    void lstStatsTimes_Click();
    void udStatsGraphStart_Change();
    void udStatsGraphStop_Change();

    // The set-up's seams.
    void subFillRecharges();
    void subFillLocalServices();
    void subInitPostpaidSs();

    // The adapter and language lists, built from udtAdapterList and strLangPacks.
    void fillAdapterList();
    void fillLanguageList();

    // The control table of this dialog.
    const std::vector<optionsmodel::OptionRow>& table() const { return table_; }

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Design (frm_options_design.cpp).
    void designFrame();
    void designGeneralPage(QFrame* page);
    void designWorkstationsPage(QFrame* page);
    void designServicePage(QFrame* page);
    void designCardsPage(QFrame* page);
    void designTariffsPage(QFrame* page);
    void designGoodsPage(QFrame* page);
    void designStatsPage(QFrame* page);
    void connectHandlers();
    template <class T>
    T* adopt(T* control, const QString& name);  // names and registers a control
    template <class T>
    T* ctl(QWidget* parent, const QString& name);
    template <class T>
    T* ctl(QWidget* parent, const QString& name, int index);
    QLabel* newLabel(QWidget* parent, int index);
    // A spinner with the label beside it that shows its value.
    UpDown* spinner(QWidget* parent, const QString& name, QLabel*& buddy, const QString& buddyName, int minimum,
                    int maximum, int step = 1);

    // Loading (frm_options_load.cpp).
    void applyLoadedRules();

    // Saving (frm_options_save.cpp).
    void saveSteps();

    // Focus-loss checks and key filters of text boxes, by box.
    void onFocusLost(QLineEdit* box);
    // Gives the box the focus back with its whole text selected.
    void refocus(QLineEdit* box);
    bool percentKey(UpDown* spinner, QLineEdit* box, QEvent* event);
    void setDefaultButton(QPushButton* button);
    void setLockPicture(int picture);
    void markChanged() { blnOptionsChanged = true; }

    // Shows one of the dialog's own windows modally; the focus goes back to
    // the tab strip when it closes.
    void openOwnWindow(QDialog& window);

    QList<QWidget*> controls_;
    QHash<QString, QWidget*> byName_;
    std::vector<optionsmodel::OptionRow> table_;
    QString bffBackupTitle_, bffBackupPrompt_;  // the folder browser's texts
    bool locked_ = false;
    bool loadFailed_ = false;
    bool focusTabsOnActivation_ = true;
};

namespace modFunctions {
// The main window's options menu: the dialog, modal over the owner.
void subShowOptions(QWidget* owner);
}  // namespace modFunctions
