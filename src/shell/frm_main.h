#pragma once
// The main window: the frame of the program (menus, function tabs and their
// pages, status bar, tray icon). Its controls carry their design names as
// Qt object names ("cmdCrdButtons_0" for element 0 of a control array), so
// that code of every subsystem can reach them by name. The window shows and
// asks; the server, its sockets and timers live on WorkstationServer.

#include "catalogue/list_grid.h"
#include "console/workstation_page.h"
#include "core/control_array.h"

#include <QMainWindow>
#include <QTimer>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTableWidget;
class FlexGrid;
class clsStatusBarMessage;
class SessionChart;
class SessionJournalTab;
class IncomeJournalTab;
class KeyedTabStrip;
class StatusBarPanels;
class StatusPanel;
class TrayIconRecord;
namespace console {
class WorkstationConsole;
}

class frmMain : public QMainWindow, public console::WorkstationPage {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The loaded main window, nullptr before the start-up loads it.
    static frmMain* instance();

    // ------------------------------------------------------------ frame
    QWidget* client;               // the window's inner area
    KeyedTabStrip* tbsFunctions;
    ControlArray<QFrame> fraFunctions;  // the six pages, 1 to 6
    QFrame* stbSpacer;
    StatusBarPanels* stbStatus;
    ControlArray<QLabel> lbl;      // captions, by design number
    TrayIconRecord* nidSystTray;

    // ------------------------------------------------------------ menus
    QMenu* mnuFile;
    QAction* mnuLogoff;
    QAction* mnuMinimizeToSysTray;
    QAction* mnuQuit;
    QMenu* mnuIni;
    QAction* mnuOptions;
    QMenu* mnuMode;
    ControlArray<QAction> mnuFunctions;
    ControlArray<QMenu> mnuSubFunctions;
    QMenu* mnuTools;
    QAction* mnuChangePasswdUser;
    QAction* mnuUserAdmin;
    QAction* mnuChangePasswd;
    QAction* mnuDBMaintenance;
    QMenu* mnuHelp;
    QAction* mnuAbout;
    QMenu* mnuSysTray;
    QAction* mnuSysTrayShow;
    QAction* mnuSysTrayHide;

    // The workstation menus and page 1 are the console's (console::WorkstationPage).

    // Card, member, goods and journal menus.
    ControlArray<QAction> mnuCrd;
    QMenu* mnuCrdDropDown;
    ControlArray<QAction> mnuCrdDD;
    QMenu* mnuCrdStartSessionDropdown;
    QAction* mnuCrdStartSessionFirstCilent;
    ControlArray<QAction> mnuCrdStartSessionWorkstation;  // 0 the separator, 1 to 20
    ControlArray<QAction> mnuCli;
    QMenu* mnuCliDropDown;
    ControlArray<QAction> mnuCliDD;
    QMenu* mnuCliModifyDropDown;
    QAction *mnuCliModifyModifyDD, *mnuCliModifyDeleteDD;
    QAction* mnuServicesCollect;
    QAction *mnuSessionApply, *mnuSessionExport, *mnuSessionPrint;
    QMenu* mnuSessionURLDropDown;
    QAction *mnuSessionURLOpen, *mnuSessionURLCopy, *mnuSessionCardNumCopy;
    QAction *mnuIncomeApply, *mnuIncomeExport, *mnuIncomePrint;

    // --------------------------------------------------------- page 2: cards
    QLineEdit* txtCrdFindNum;
    QPushButton* cmdCrdFind;
    QFrame* shpCrdListBorder;
    catalogue::ListGrid* fxgCards;
    QFrame* fraCrdListTotal;
    QLabel* lblCrdListTotal;
    QFrame *fraCrdPending, *shpCrdPending;
    QLineEdit* txtCrdPending;
    QPushButton* cmdCrdPendingEnable;
    catalogue::ListGrid* fxgCrdPending;
    QFrame* shpCrdControlsBorder;
    ControlArray<QLabel> lblCrdSel;
    QLabel *imgCrdStateActive, *imgCrdStateInactive;
    QComboBox* cmbCrdType;
    QFrame* shpCrdComment;
    QLineEdit* txtCrdComment;
    QFrame* fraCrdControls;
    ControlArray<QPushButton> cmdCrdButtons;
    QPushButton* cmdCrdDelete;

    // ------------------------------------------------------- page 3: members
    QLineEdit* txtCliFind;
    QPushButton* cmdCliFind;
    QFrame* shpCliListBorder;
    catalogue::ListGrid* fxgClients;
    QFrame* fracliListTotal;
    QLabel* lblCliListTotal;
    QFrame* shpCliControlsBorder;
    ControlArray<QLabel> lblCliSel;
    QLabel *imgCliEnabled, *imgCliDisabled;
    QFrame* fraCliControls;
    ControlArray<QPushButton> cmdCliButtons;

    // --------------------------------------------------------- page 4: goods
    QFrame* shpServicesListBorder;
    QLabel* lblServicesTitle;
    catalogue::ListGrid* fxgServices;
    QFrame* shpServicesControlsBorder;
    ControlArray<QLabel> lblServSel;
    QLineEdit* txtServicesControlsQuantity;
    QSpinBox* udServicesControlsQuantity;
    QFrame* fraServicesControls;
    QPushButton* cmdServicesCollect;

    // ----------------------------------------------- page 5: session journal
    QFrame* shpSessionControlsBorder;
    ControlArray<QRadioButton> optSessionFilter;
    QDateEdit *dtpSessionStartDate, *dtpSessionEndDate;
    ControlArray<QCheckBox> chkSessStatType;
    QFrame* fraSessionControls;
    QPushButton *cmdSessionFilter, *cmdSessionExport, *cmdSessionPrint;
    KeyedTabStrip* tbsSessionResultType;
    ControlArray<QFrame> fraSessionResults;
    ControlArray<FlexGrid> fxgSession;  // 1 to 4
    SessionChart* fxgSessionChart;     // the fifth result: the session chart
    ControlArray<QFrame> shpSessionResultsBorder;  // the border shape of each result frame
    QFrame *shpSessionResultsStatsBorder, *shpSessionResultsListBorder, *shpSessionResultsTimesBorder,
        *shpSessionResultsURLsBorder, *shpSessionResultsLinesBorder;
    QFrame* fraSessionResultsURLSearch;
    QLineEdit* txtSessionURLSearch;
    QPushButton* cmdSessionURLSearch;
    QFrame* linSessionResultsURLs;  // a horizontal line: X1 0 to X2, at Y
    QFrame* shpSessionLines;

    // ------------------------------------------------ page 6: income journal
    QFrame* shpIncomeFilters;
    ControlArray<QRadioButton> optIncomeFilter;
    QDateEdit *dtpStartDate, *dtpEndDate;
    ControlArray<QCheckBox> chkTypeIncome;
    QCheckBox* chkTypeEmp;
    QLineEdit* txtEmp;
    QFrame* fraIncomeControls;
    QPushButton *cmdIncomeFilter, *cmdIncomeExport, *cmdIncomePrint;
    QFrame* shpIncomeListBorder;
    FlexGrid* fxgIncome;

    // ------------------------------------------------------------ timers
    QTimer tmrStatusBarUpdate;
    QTimer tmrSystTrayUpdate;
    QTimer tmrSystTrayLogoff;

    // ------------------------------------------------- window state
    qint16 intStatusBarIndex = 0;
    bool blnLogoffDue = false;
    qint16 intHiddenMinutes = 0;
    qint16 intSysTrayIndex = 0;
    bool blnSysTrayBlink = false;
    // The separator line's ends (twips, inside fraSessionResults(4)).
    int linX1 = 0, linX2 = 0, linY = 0;

    // ------------------------------------------------------ handlers
    void Form_Load();
    void Form_Resize();
    void Form_Unload(bool& cancel);
    void Form_KeyUp(int keyCode, int shift);
    void Form_MouseMove(int button, int shift, double x, double y);
    Q_INVOKABLE void subLocalizeInterface();

    void mnuLogoff_Click();
    void mnuMinimizeToSysTray_Click();
    void mnuQuit_Click();
    void mnuOptions_Click();
    void mnuFunctions_Click(int index);
    void mnuChangePasswdUser_Click();
    void mnuUserAdmin_Click();
    void mnuChangePasswd_Click();
    void mnuDBMaintenance_Click();
    void mnuAbout_Click();
    void tbsFunctions_Click();
    void sysInfo_SettingChanged();
    // subLocalizeInterface of every loaded window that has one, by name;
    // raises when a call fails.
    static void subLocalizeLoadedWindows();

    void mnuSysTrayHide_Click();
    void mnuSysTrayShow_Click();
    void tmrSystTrayUpdate_Timer();
    void tmrSystTrayLogoff_Timer();
    void tmrStatusBarUpdate_Timer();
    // Shows the notice at position intStatusBarIndex + step of the queue
    // (back to the first beyond the end); the idle panel when it is empty.
    void showStatusNotice(int step);
    // The first notice that stays in view in the alarm panel, or the panel
    // hidden when none is queued.
    void showStatusAlarm();
    // After a notice left the queue: the panel stops showing it at once.
    void statusNoticeRemoved(const clsStatusBarMessage& removed);
    void stbStatus_PanelClick(StatusPanel* panel);
    // Enables the hide command of the menu only while no dialog is open.
    void refreshMinimizeToTray();
    // The window as the tray sees it: shown, or hidden to the notification
    // area (minimised to the task bar when the desktop has none).
    bool isShownForTray() const;

    // The workstations page's handlers the shell calls (the console's).
    void fraWksnConsole_Click();
    void mnuWksnShowNext_Click();
    void mnuWksnShowPrev_Click();
    void mnuWksnShowConsole_Click();
    void mnuWksnActivateConsole_Click();
    void mnuWksnBoot_Click();
    void mnuWksnShutdown_Click();
    void mnuWknControlValue_Click();
    void ucWorkstations_Select(int index);  // makes tile `index` the selected one
    // Handlers of the pages that later parts of the program fill in.
    void mnuCrd_Click(int index);
    void mnuCli_Click(int index);
    void tbsSessionResultType_Click();

    // The window hook: keeps the minimum tracking size (not in debug mode).
    void subHook();
    void subUnhook();
    static constexpr int kMinTrackWidth = 782, kMinTrackHeight = 500;  // pixels

    // The button that Enter presses on the current page (nullptr: none).
    QPushButton* defaultButton() const { return defaultButton_; }
    void setDefaultButton(QPushButton* button);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A control switched off by its command keeps the focus while the
    // command works (core/dialog_focus.h).
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The names and places of one journal page's filter column, and where
    // its controls go.
    struct JournalFilterDesign {
        int titleLabel, periodLabel, startLabel, endLabel, kindsLabel;
        const char *optionName, *startName, *endName, *kindName, *buttonsName;
        int buttonsTop, buttonsHeight;
        const char *filterName, *exportName, *printName;
        ControlArray<QRadioButton>& options;
        QDateEdit*& start;
        QDateEdit*& end;
        ControlArray<QCheckBox>& kinds;
        QFrame*& buttons;
        QPushButton*& filter;
        QPushButton*& exportButton;
        QPushButton*& print;
    };
    void designJournalFilters(QFrame* page, const JournalFilterDesign& design);
    // The names of the cards or members page's list and detail panel, and
    // where their controls go.
    struct ListPageDesign {
        const char *prefix, *findBoxName, *gridName, *totalRowName, *valueName, *stateOnName, *stateOffName;
        int searchLabel, totalLabel;
        int rowLabels[4];  // the three value rows and the state row
        QLineEdit*& find;
        QPushButton*& findButton;
        QFrame*& listBorder;
        catalogue::ListGrid*& grid;
        QFrame*& totalRow;
        QLabel*& total;
        QFrame*& controlsBorder;
        ControlArray<QLabel>& values;
        QLabel*& stateOn;
        QLabel*& stateOff;
    };
    void designListPage(QFrame* page, const ListPageDesign& design);
    void designFrame();
    void designMenus();
    void designCardsPage(QFrame* page);
    void designMembersPage(QFrame* page);
    void designGoodsPage(QFrame* page);
    void designSessionPage(QFrame* page);
    void designIncomePage(QFrame* page);
    void connectHandlers();
    // The workstation console, given its page and the controls it keeps in
    // step elsewhere (frm_main_console.cpp).
    void attachConsole();
    // The journal tabs' behaviour, given their controls (frm_main_journals.cpp).
    void attachJournalTabs();
    // The card, member, pending-card and goods pages' behaviour, given their
    // controls (frm_main_catalogue.cpp).
    void attachCatalogue();
    void detachCatalogue();
    void placeFrame();
    void hideToTray();
    void showFromTray();

    QPushButton* defaultButton_ = nullptr;
    bool loaded_ = false;
    bool hiddenToTray_ = false;
    bool hooked_ = false;
    console::WorkstationConsole* console_ = nullptr;
    SessionJournalTab* sessionTab_ = nullptr;
    IncomeJournalTab* incomeTab_ = nullptr;
};

namespace shell {
// Whether the desktop offers a notification area; tests may fix the answer.
bool trayAvailable();
void setTrayAvailableForTests(int available);  // -1 ask the desktop, 0 no, 1 yes
}  // namespace shell
