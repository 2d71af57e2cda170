#pragma once
// The history window of one card (type 1, objSelectedCard) or one member
// account (type 2, objSelectedClient): its recharges, its sessions and the
// pages visited during them, on three tabs, with copy (Ctrl+C), print
// (Ctrl+P), a find-next over the visited pages, the main window's URL
// pop-up on that grid, and the locked deletion of a recharge.

#include "core/control_array.h"
#include "core/records.h"

#include <QDialog>
#include <QVector>
#include <memory>

class FlexGrid;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;

// True from the window's load to its unload.
extern bool blnCardHistoryOpen;
// The highlighted row of the visited-URL grid (0: none); it outlives the window.
extern qint32 lngSelHistoryURLRow;

class frmCardHistory : public QDialog {
    Q_OBJECT
public:
    explicit frmCardHistory(QWidget* owner = nullptr);
    ~frmCardHistory() override;

    // The open window, nullptr when none.
    static frmCardHistory* current();
    // The address of the highlighted visited page of the open window, "" when none.
    static QString highlightedUrl();

    void subSetHistoryType(qint32 type);
    Q_INVOKABLE void subLocalizeInterface();

    QLabel* lblCrdID;
    QLabel* lblCrdCredit;
    QLabel* lblCrdDteCreation;
    QLabel* lblCrdState;
    QLabel* lblCrdDteExpiry;
    ControlArray<QLabel> lbl;  // 1, 7, 9, 11, 33
    QTabBar* tbsTabs;          // tabs 1 to 3 at positions 0 to 2
    ControlArray<QFrame> fraHistory;  // 1 to 3
    FlexGrid* fxgRecharges;
    FlexGrid* fxgSessions;
    FlexGrid* fxgURLs;
    // The lock of the deletion.
    QToolButton* chkLocked;  // a check box drawn as a picture: unticked is locked
    QFrame* fraLocked;
    QLabel* lblLocked;
    QLabel* lblUnlocked;
    QFrame* fraAdminPassword;
    QLabel* lblLockedPassword;
    QLineEdit* txtLockedPassword;
    QPushButton* cmdUnlockOptions;
    QPushButton* cmdDeleteRecharge;
    // The search of the visited pages.
    QFrame* fraSessionResultsURLSearch;
    QLineEdit* txtSessionURLSearch;
    QPushButton* cmdSessionURLSearch;
    QPushButton* cmdCopyExport;
    QPushButton* cmdPrint;
    QPushButton* cmdClose;

    // Event handlers, under the window's names.
    void tbsTabs_Click();
    void cmdCopyExport_Click();
    void cmdPrint_Click();
    void cmdClose_Click();
    void fxgRecharges_RowColChange();
    void fxgRecharges_Click();
    void fxgURLs_RowColChange();
    void fxgURLs_Click();
    void fxgURLs_MouseDown(Qt::MouseButton button, int row);
    void fxgURLs_MenuKey();  // the Menu key or Shift+F10: as a right press on the current row
    void cmdSessionURLSearch_Click();
    void chkLocked_Click();
    void cmdUnlockOptions_Click();
    // Unlocks with the password typed, the focus then on `focusTo`.
    void unlock(QWidget* focusTo);
    void cmdDeleteRecharge_Click();

    // Window state the tests read.
    qint32 historyType() const { return lngHistoryType; }
    qint32 selectedRechargeRow() const { return lngSelRechargeRow; }
    qint32 rechargeId(int row) const { return lngRechargeIDs.value(row); }
    bool activated() const { return activated_; }
    // The tab in front, 1 to 3.
    int selectedTab() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void design();
    QWidget* designRechargesTab();
    QWidget* designSessionsTab();
    QWidget* designUrlsTab();
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Form_KeyUp(int key, Qt::KeyboardModifiers modifiers);
    void showHeader();
    void subInitRecharges();
    void subInitSessions();
    void subInitLocalURLs();
    // Widens the grids' columns to their texts (headers and cells), never
    // below their own widths: after the texts are set and after each refill.
    void fitColumns();
    FlexGrid* selectedGrid() const;
    void setDefaultButton(QPushButton* button);
    // The password that unlocks the deletion, taken afresh each time.
    QString unlockPassword() const;
    // The subject's stored credit (the record may be stale); the record's
    // when the row is gone.
    double storedCredit() const;
    bool subjectInUse() const;
    void showCreditLabel();

    qint32 lngHistoryType = 0;
    std::shared_ptr<clsCard> objHistoryCard;
    std::shared_ptr<clsClient> objHistoryClient;
    qint32 lngSelRechargeRow = 0;
    QVector<qint32> lngRechargeIDs;  // element i: the income row shown in grid row i
    bool activationScheduled_ = false;
    bool activated_ = false;  // the activation has run
    bool unloaded_ = false;
    bool inRechargeRowChange_ = false;
    bool inUrlRowChange_ = false;
    // The modifiers held when C or P went down: a person often lets go of
    // Ctrl a moment before the letter, and the key-up alone would then see
    // no Ctrl.
    Qt::KeyboardModifiers modifiersAtPress_[2] = {};
};
