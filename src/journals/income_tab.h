#pragma once
// The income journal tab: its period, type and operator filters, the run
// that fills the journal grid with the matching income rows and their
// totals, export and print. The main window designs the controls and hands
// them over; handlers keep the main window's names.

#include <QMap>
#include <QObject>

class FlexGrid;
class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QWidget;

struct IncomeTabControls {
    QWidget* window = nullptr;
    QTabBar* tbsFunctions = nullptr;
    QMap<int, QRadioButton*> optIncomeFilter;  // 0..8
    QDateEdit* dtpStartDate = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QMap<int, QCheckBox*> chkTypeIncome;  // 1..5
    QCheckBox* chkTypeEmp = nullptr;
    QLineEdit* txtEmp = nullptr;
    QPushButton* cmdIncomeFilter = nullptr;
    QPushButton* cmdIncomeExport = nullptr;
    QPushButton* cmdIncomePrint = nullptr;
    FlexGrid* fxgIncome = nullptr;
    QAction* mnuIncomeApply = nullptr;
    QAction* mnuIncomeExport = nullptr;
    QAction* mnuIncomePrint = nullptr;
};

class IncomeJournalTab : public QObject {
    Q_OBJECT
public:
    explicit IncomeJournalTab(const IncomeTabControls& controls, QObject* parent = nullptr);
    ~IncomeJournalTab() override;

    static IncomeJournalTab* instance();
    const IncomeTabControls& controls() const { return c_; }
    bool running() const { return running_; }
    // A set-up came during the run: its fill stops at its next turn of the event loop.
    const bool& stopRequested() const { return runCut_; }

    void subInitIncome();
    // The ticked type boxes' indexes in ascending order, joined by ",".
    QString typeList() const;

    void optIncomeFilter_Click(int index);
    void optIncomeFilter_DblClick(int index);
    void chkTypeIncome_Click(int index);
    void chkTypeEmp_Click();
    void cmdIncomeFilter_Click();
    void mnuIncomeApply_Click();
    void cmdIncomeExport_Click();
    void mnuIncomeExport_Click();
    void cmdIncomePrint_Click();
    void mnuIncomePrint_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int periodIndex() const;
    void connectControls();

    IncomeTabControls c_;
    bool running_ = false;
    bool runCut_ = false;  // the run stops; the set-up's states stay
    bool exporting_ = false;
    int setUps_ = 0;  // set-ups so far: one during an export leaves the commands as it set them
};

namespace modFunctions {
// Sets the income tab up afresh; nothing without the tab.
void subInitIncome();
}  // namespace modFunctions

namespace modStats {
// The journal rows of the period and types (all operators, or one).
void subFillIncome(double start, double end, const QString& types);
void subFillIncome1(double start, double end, const QString& types, const QString& login);
}  // namespace modStats
