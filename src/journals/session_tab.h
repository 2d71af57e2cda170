#pragma once
// The session journal tab: the statistics run with its progress window, the
// five result grids and their set-up, the result tabs, export and print, the
// visited-URL grid's selection, search and pop-up menu. The main window
// designs the controls and hands them over; this object gives them their
// behaviour (handlers keep the main window's names).

#include <QMap>
#include <QObject>

class FlexGrid;
class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabBar;
class QWidget;
class SessionChart;

struct SessionTabControls {
    QWidget* window = nullptr;  // the main window: owner of the progress window and the dialogs
    QTabBar* tbsFunctions = nullptr;
    QMap<int, QRadioButton*> optSessionFilter;  // 0..8
    QDateEdit* dtpSessionStartDate = nullptr;
    QDateEdit* dtpSessionEndDate = nullptr;
    QMap<int, QCheckBox*> chkSessStatType;  // 1..5
    QPushButton* cmdSessionFilter = nullptr;
    QPushButton* cmdSessionExport = nullptr;
    QPushButton* cmdSessionPrint = nullptr;
    QTabBar* tbsSessionResultType = nullptr;  // tabs 1..5 at positions 0..4
    QMap<int, QWidget*> fraSessionResults;    // 1..5
    QMap<int, FlexGrid*> fxgSession;          // 1..4
    SessionChart* chart = nullptr;            // the fifth result: the session chart
    QLineEdit* txtSessionURLSearch = nullptr;
    QPushButton* cmdSessionURLSearch = nullptr;
    QAction* mnuSessionApply = nullptr;
    QAction* mnuSessionExport = nullptr;
    QAction* mnuSessionPrint = nullptr;
    QMenu* mnuSessionURLDropDown = nullptr;
    QAction* mnuSessionURLCopy = nullptr;
    QAction* mnuSessionURLOpen = nullptr;
    QAction* mnuSessionCardNumCopy = nullptr;
};

// The selected data row of the URL grid, 0 when none.
extern qint32 lngSelSessionRow;

class SessionJournalTab : public QObject {
    Q_OBJECT
public:
    explicit SessionJournalTab(const SessionTabControls& controls, QObject* parent = nullptr);
    ~SessionJournalTab() override;

    static SessionJournalTab* instance();
    const SessionTabControls& controls() const { return c_; }
    bool running() const { return running_; }

    void subInitSessions(bool setDates);

    void cmdSessionFilter_Click();
    void mnuSessionApply_Click();
    void optSessionFilter_Click(int index);
    void optSessionFilter_DblClick(int index);
    void tbsSessionResultType_Click();
    void cmdSessionExport_Click();
    void mnuSessionExport_Click();
    void cmdSessionPrint_Click();
    void mnuSessionPrint_Click();
    void fxgSession_Click(int index);
    void fxgSession_MouseDown(int index, Qt::MouseButton button, int row);
    // The Menu key or Shift+F10 on the URL list: as a right press on its current row.
    void fxgSession_MenuKey(int index);
    void fxgSession_RowColChange(int index);
    void cmdSessionURLSearch_Click();
    void txtSessionURLSearch_GotFocus();
    void mnuSessionURLDropDown_Click();
    void mnuSessionURLCopy_Click();
    void mnuSessionURLOpen_Click();
    void mnuSessionCardNumCopy_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int selectedResult() const;  // 1..5
    int periodIndex() const;
    void layOutGrids(bool setDates);
    void setCommandsAfterWork();
    void setCommandsAfterSetUp();
    void connectControls();

    SessionTabControls c_;
    // The grids show a run's results: set when a run starts, cleared by a
    // set-up from outside the run (a tab switch offers no export of a
    // cleared grid).
    bool blnSessionStatsRun = false;
    bool running_ = false;
    bool runCut_ = false;  // a set-up came during the run: it stops, the set-up's states stay
    bool exporting_ = false;
    int setUps_ = 0;  // set-ups so far: one during an export leaves the commands as it set them
    bool inRowChange_ = false;
};

namespace modFunctions {
// Lays the session tab's grids out afresh (and, with setDates, its date
// pickers from the journals); nothing without the tab.
void subInitSessions(bool setDates);
}  // namespace modFunctions
