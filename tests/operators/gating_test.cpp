// Gating of the main window's operator functions by rights, and the unlock
// credentials the workstations receive.
#include "core/app_error.h"
#include "core/constants.h"
#include "core/settings.h"
#include "database/journal.h"
#include "operators/gating.h"
#include "operators_fixture.h"

#include <QMap>

namespace {
// The journal right's controls: filter, export and print buttons with their menu twins for both
// journal tabs, plus some option and type boxes; every case expects all of them in one state.
const QStringList kJournal = {"cmdIncomeFilter",   "mnuIncomeApply",    "cmdIncomeExport",   "mnuIncomeExport",   "cmdIncomePrint",
                              "mnuIncomePrint",    "cmdSessionFilter",  "mnuSessionApply",   "cmdSessionExport",  "mnuSessionExport",
                              "cmdSessionPrint",   "mnuSessionPrint",   "optIncomeFilter_0", "optIncomeFilter_3", "optSessionFilter_0",
                              "optSessionFilter_3", "chkTypeIncome_1",  "chkTypeIncome_5",   "chkSessStatType_1", "chkSessStatType_4"};
// History entries of the card, member and workstation lists; in the table they are on only with J
// and the database flag, so the database-closed case turns them off while the journal controls
// stay on.
const QStringList kListHistory = {"mnuCrd_5", "mnuCrdDD_5", "cmdCrdButtons_5", "mnuCli_5", "mnuCliDD_5", "cmdCliButtons_5",
                                  "mnuWksnCrdHistory", "mnuWksnCrdHistoryDD"};
// Unblock controls, on in the table exactly in the rows whose letters include U.
const QStringList kUnblock = {"cmdWksnButtons_3", "cmdConsoleButtons_2", "mnuWksnUnblock", "mnuWksnUnblockDD"};
// Creation controls; even with the right, they stay off when the database is closed, as the last
// case shows.
const QStringList kCardCreation = {"mnuCrd_0", "cmdCrdButtons_0"};
const QStringList kClientCreation = {"mnuCli_0", "cmdCliButtons_0"};

// Builds account op with password pw whose rights are only the letters present, in any order;
// every other flag keeps clsUser's default, and an empty string sets none of them.
clsUser withRights(const char* rights) {
    // Letters: J journals, U unblock, C cards, c card creation, M batch cards, L members, l member creation.
    clsUser u;
    u.login = QStringLiteral("op");
    u.Passwd = QStringLiteral("pw");
    const QString r = QString::fromLatin1(rights);
    u.AccessJournals = r.contains(u'J');
    u.AccessUnblock = r.contains(u'U');
    u.AccessCards = r.contains(u'C');
    u.AccessCardCreation = r.contains(u'c');
    u.AccessMassCardCreation = r.contains(u'M');
    u.AccessClients = r.contains(u'L');
    u.AccessClientCreation = r.contains(u'l');
    return u;
}

// One row of the table: the label, the letters, the database flag, then the expected enabled state
// of each group, in the order the loop checks them.
struct GatingCase {
    const char* what;
    const char* rights;
    bool dbOpen;
    bool journal, listHistory, cardHistory, memberHistory, unblock, cardCreation, batch, memberCreation;
};

class Gating : public OperatorsTest {
protected:
    // Checks each named control against one state and tags a failure with the case label and the
    // control name, so one loop reports every wrong control.
    void expectAll(const QStringList& names, bool state, const char* what) {
        for (const QString& n : names) EXPECT_EQ(window->enabled(n), state) << what << ": " << n.toStdString();
    }
};
}  // namespace

TEST_F(Gating, EveryLogOnAndLogOffGatesTheControlsByTheRightsAndTheDatabase) {
    const GatingCase cases[] = {
        {"every right", "JUCcMLl", true, true, true, true, true, true, true, true, true},
        {"nobody", "", true, false, false, false, false, false, false, false, false},
        {"journals and cards", "JC", true, true, true, true, false, false, false, false, false},
        {"creation without journals", "CcMLl", true, false, false, false, false, false, true, true, true},
        // The workstation panel's history buttons end without the database flag.
        {"every right, database closed", "JUCcMLl", false, true, false, true, true, true, false, false, false},
    };
    for (const GatingCase& c : cases) {
        // A new window for each case, so states left by the previous case cannot make a control
        // look gated; gating must point at it before applyAll runs.
        window = std::make_unique<FakeMainWindow>();
        setMainWindowForGating(window.get());
        // The database flag is a global that gating reads, so it is set before applyAll.
        blnDBOpen = c.dbOpen;
        gating::applyAll(withRights(c.rights));
        expectAll(kJournal, c.journal, c.what);
        expectAll(kListHistory, c.listHistory, c.what);
        expectAll({"cmdWksnButtons_11"}, c.cardHistory, c.what);
        expectAll({"cmdWksnButtons_12"}, c.memberHistory, c.what);
        expectAll(kUnblock, c.unblock, c.what);
        expectAll(kCardCreation, c.cardCreation, c.what);
        expectAll({"mnuCrd_10"}, c.batch, c.what);
        expectAll(kClientCreation, c.memberCreation, c.what);
        // Controls of no right are left alone.
        expectAll({"chkTypeIncome_0", "chkSessStatType_0", "mnuCrd_1", "cmdWksnButtons_4"}, true, c.what);
    }
    // Restores the global for the tests that follow.
    blnDBOpen = true;
}

// Buttons disabled beforehand stay disabled with the right and take their menu twins with them,
// while untouched ones stay on: the right only narrows.
TEST_F(Gating, ExportAndPrintAreOnlyNarrowedAndPrintNeedsADefaultPrinter) {
    window->setEnabledOf(QStringLiteral("cmdIncomeExport"), false);
    window->setEnabledOf(QStringLiteral("cmdSessionPrint"), false);
    modFunctions::subSetAccessJournal(withRights("J"));
    EXPECT_FALSE(window->enabled(QStringLiteral("cmdIncomeExport")));
    EXPECT_FALSE(window->enabled(QStringLiteral("mnuIncomeExport")));
    EXPECT_TRUE(window->enabled(QStringLiteral("cmdIncomePrint")));
    EXPECT_TRUE(window->enabled(QStringLiteral("mnuIncomePrint")));
    EXPECT_FALSE(window->enabled(QStringLiteral("mnuSessionPrint")));
    EXPECT_TRUE(window->enabled(QStringLiteral("mnuSessionExport")));

    // An empty default printer name disables all four print controls even with the journal right.
    strDefaultPrinterName.clear();
    modFunctions::subSetAccessJournal(withRights("J"));
    for (const char* name : {"cmdIncomePrint", "mnuIncomePrint", "cmdSessionPrint", "mnuSessionPrint"})
        EXPECT_FALSE(window->enabled(QLatin1String(name))) << name;
}

TEST_F(Gating, WithoutTheJournalRightBothJournalTabsAreSetUpAfresh) {
    int sessionResets = 0;
    // resetDates true counts 1 and false counts 100, so the total shows both how often and how the
    // sessions tab was set up.
    operatorHooks().initSessions = [&](bool resetDates) { sessionResets += resetDates ? 1 : 100; };
    modFunctions::subSetAccessJournal(withRights("J"));
    EXPECT_EQ(initIncomeCalls + sessionResets, 0);
    // Without J, each tab is set up once, and the sessions tab has its dates reset.
    modFunctions::subSetAccessJournal(withRights(""));
    EXPECT_EQ(initIncomeCalls, 1);
    EXPECT_EQ(sessionResets, 1);
}

TEST_F(Gating, AMissingControlIsRaisedAndLeavesTheControlsAfterItAlone) {
    // Deleting a control in the middle of the journal list makes the pass fail partway.
    delete window->find(QStringLiteral("mnuIncomeApply"));
    qint32 raised = 0;
    try {
        modFunctions::subSetAccessJournal(withRights(""));
    } catch (const AppError& e) {
        raised = e.number;
    }
    // The failure is raised with the fixed number and logged under the procedure's name; controls
    // handled before the missing one have already changed.
    EXPECT_EQ(raised, kRaisedErrorNumber);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subSetAccessJournalError")));
    EXPECT_FALSE(window->enabled(QStringLiteral("cmdIncomeFilter")));  // before the missing one
    EXPECT_TRUE(window->enabled(QStringLiteral("cmdSessionFilter")));  // after it
}

TEST_F(Gating, WorkstationsReceiveTheOperatorsCredentialsOnlyWithTheUnblockRight) {
    WireTap workstation;
    strAdminPassword = QStringLiteral("adm pw");
    conConstRecord.genAdminLogon = QStringLiteral("boss");
    // With U, the workstations get the operator's own login and password; otherwise they get the
    // configured administrator login and the administrator password, which is empty once cleared.
    modFunctions::subSetAccessUnblock(withRights("U"));
    EXPECT_EQ(workstation.take(), passwordMangr(QStringLiteral("op"), QStringLiteral("pw")));
    modFunctions::subSetAccessUnblock(withRights("JCL"));
    EXPECT_EQ(workstation.take(), passwordMangr(QStringLiteral("boss"), QStringLiteral("adm pw")));
    strAdminPassword.clear();
    modFunctions::subSetAccessUnblock(clsUser{});
    EXPECT_EQ(workstation.take(), passwordMangr(QStringLiteral("boss"), QString()));
}

TEST_F(Gating, WithoutAMainWindowNoControlChangesButTheCredentialsAreStillSent) {
    WireTap workstation;
    // With no window, gating skips every control but still sends credentials: here admin with an
    // empty password, since this account has no U.
    setMainWindowForGating(nullptr);
    gating::applyAll(withRights(""));
    // The window is put back only so that expectAll can read it; the gating left it untouched.
    setMainWindowForGating(window.get());
    expectAll(kJournal + kListHistory + kUnblock + kCardCreation, true, "no window");
    EXPECT_EQ(workstation.take(), passwordMangr(QStringLiteral("admin"), QString()));
}
