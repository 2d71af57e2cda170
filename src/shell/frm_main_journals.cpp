// The session and income journal pages: the main window designs their
// controls, the journals give them their behaviour.
#include "journals/flex_grid.h"
#include "journals/income_tab.h"
#include "journals/journal_hooks.h"
#include "journals/session_chart.h"
#include "journals/session_tab.h"
#include "shell/dialog_flags.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {
// Builds an index-keyed map from a control array, keeping only indexes at or above first. For
// example, with indexes 0 to 5 and first = 1, the map holds 1 to 5, so element 0 never reaches the
// journal tab.
template <class T>
QMap<int, T*> mapOf(const ControlArray<T>& array, int first = 0) {
    QMap<int, T*> map;
    for (int i : array.indexes())
        if (i >= first) map.insert(i, array[i]);
    return map;
}
}  // namespace

// Every field of the two control bundles is read from the window's existing controls. The tabs are
// built only after that, so this must run once those controls are created.
void frmMain::attachJournalTabs() {
    SessionTabControls s;
    s.window = this;
    s.tbsFunctions = tbsFunctions;
    s.optSessionFilter = mapOf(optSessionFilter);
    s.dtpSessionStartDate = dtpSessionStartDate;
    s.dtpSessionEndDate = dtpSessionEndDate;
    // Only check boxes from index 1 are handed over, matching the five result types that are
    // numbered from 1.
    s.chkSessStatType = mapOf(chkSessStatType, 1);
    s.cmdSessionFilter = cmdSessionFilter;
    s.cmdSessionExport = cmdSessionExport;
    s.cmdSessionPrint = cmdSessionPrint;
    s.tbsSessionResultType = tbsSessionResultType;
    // Every index of the result frames is copied, including 0, unlike the grids and check boxes
    // that are mapped from 1.
    for (int i : fraSessionResults.indexes()) s.fraSessionResults.insert(i, fraSessionResults[i]);
    s.fxgSession = mapOf(fxgSession, 1);
    s.chart = fxgSessionChart;
    s.txtSessionURLSearch = txtSessionURLSearch;
    s.cmdSessionURLSearch = cmdSessionURLSearch;
    s.mnuSessionApply = mnuSessionApply;
    s.mnuSessionExport = mnuSessionExport;
    s.mnuSessionPrint = mnuSessionPrint;
    s.mnuSessionURLDropDown = mnuSessionURLDropDown;
    s.mnuSessionURLCopy = mnuSessionURLCopy;
    s.mnuSessionURLOpen = mnuSessionURLOpen;
    s.mnuSessionCardNumCopy = mnuSessionCardNumCopy;
    // The tab is given the window as its second argument. sessionTab_ stays unset until this line
    // has run.
    sessionTab_ = new SessionJournalTab(s, this);

    IncomeTabControls in;
    in.window = this;
    in.tbsFunctions = tbsFunctions;
    in.optIncomeFilter = mapOf(optIncomeFilter);
    in.dtpStartDate = dtpStartDate;
    in.dtpEndDate = dtpEndDate;
    in.chkTypeIncome = mapOf(chkTypeIncome, 1);
    in.chkTypeEmp = chkTypeEmp;
    in.txtEmp = txtEmp;
    in.cmdIncomeFilter = cmdIncomeFilter;
    in.cmdIncomeExport = cmdIncomeExport;
    in.cmdIncomePrint = cmdIncomePrint;
    in.fxgIncome = fxgIncome;
    in.mnuIncomeApply = mnuIncomeApply;
    in.mnuIncomeExport = mnuIncomeExport;
    in.mnuIncomePrint = mnuIncomePrint;
    incomeTab_ = new IncomeJournalTab(in, this);

    // The URL pop-up acts on the history window's grid while it is open.
    journalHooks().historyWindowOpen = [] { return blnCardHistoryOpen; };
}

// Forwards to the session tab, so attachJournalTabs must have run before any click arrives.
void frmMain::tbsSessionResultType_Click() { sessionTab_->tbsSessionResultType_Click(); }
