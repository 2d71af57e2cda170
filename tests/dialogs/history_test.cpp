// The history window: header, the three tabs with their totals, row
// highlights, the find-next over visited pages, copy, print and keys.
#include "dialogs_fixture.h"

#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "journals/journal_hooks.h"
#include "platform/default_printer.h"
#include "support/day_units.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

// Reads every cell of one grid row, from column 0 to cols() - 1, so that a whole row can be
// compared against a QStringList in one expectation; row 0 is the header.
QStringList rowOf(FlexGrid* g, int row) {
    QStringList cells;
    for (int c = 0; c < g->cols(); ++c) cells << g->textMatrix(row, c);
    return cells;
}
}  // namespace

class History : public DialogTest {
protected:
    // The operator lacks the right to delete recharges and an administrator's password is set.
    // Both are process-wide globals, so TearDown clears the password and the printer name again
    // before the base fixture tears down.
    void SetUp() override {
        DialogTest::SetUp();
        objCurrentUser.AccessDelRecharge = false;
        strAdminPassword = QStringLiteral("secret");
    }
    void TearDown() override {
        strAdminPassword.clear();
        strDefaultPrinterName.clear();
        DialogTest::TearDown();
    }
    // The history type must be set before showing: the tests pass 1 after selectCardRecord and 2
    // after selectMemberRecord. showAndActivate then waits up to three seconds for the activation.
    void open(frmCardHistory& d, qint32 type) {
        d.subSetHistoryType(type);
        showAndActivate(d);
    }
    // Tabs are counted from 1 here and from 0 by the tab bar. The click handler is called directly
    // after setting the index, so the frames and the default button change as a mouse click would
    // change them.
    void clickTab(frmCardHistory& d, int tab) {
        d.tbsTabs->setCurrentIndex(tab - 1);
        d.tbsTabs_Click();
    }
};

// Four sessions of card 500001 and one of 500002. Only the four appear, so the grid holds a
// header, four rows, a total row and an average row: 7 rows.
TEST_F(History, CardHeaderAndSessionsWithTotalsAndAverages) {
    addCard({500001, 90 * kMinute, false});
    addSession(500001, {}, 46000.5, 30 * kMinute);
    addSession(500001, {}, 46001.5, 60 * kMinute);
    addSession(500001, {}, 46002.5, 90 * kMinute);
    // One day plus 3 h 5 min 9 s: the duration is written in hours past 24, so row 4 reads
    // 27:05:09 rather than wrapping to 03:05:09.
    addSession(500001, {}, 46003.5, 1 + (3 * 60 + 5) * kMinute + 9.0 / 86400);
    addSession(500002, {}, 46003.5, 10 * kMinute);  // another card
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    // The flag is raised when the dialog is built, before it is shown, and lowered again by
    // reject().
    EXPECT_TRUE(blnCardHistoryOpen);
    open(d, 1);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("RorizArur -Derava & Dovera - ประวัติการใช้"));
    EXPECT_EQ(d.lblCrdID->text(), QStringLiteral("หมายเลขคูปอง500001"));
    EXPECT_EQ(d.lblCrdCredit->text(), QStringLiteral(" 1h 30min"));
    EXPECT_EQ(d.lblCrdState->text(), QStringLiteral("ห้ามใช้งาน"));
    // Each grid is named for a screen reader as the table of its tab, not
    // by the tab's caption alone, which the tab list beside it says.
    EXPECT_EQ(d.fxgRecharges->accessibleName(), QStringLiteral("ตาราง") + d.tbsTabs->tabText(0));
    EXPECT_EQ(d.fxgSessions->accessibleName(), QStringLiteral("ตารางประวัติการใช้บริการ"));
    EXPECT_EQ(d.fxgURLs->accessibleName(), QStringLiteral("ตาราง") + d.tbsTabs->tabText(2));
    FlexGrid* g = d.fxgSessions;
    ASSERT_EQ(g->rows(), 7);
    EXPECT_EQ(rowOf(g, 0), (QStringList{QStringLiteral("วันที่-เวลา"), QStringLiteral("เครื่องลูกข่าย"), QStringLiteral("รวม"),
                                        QStringLiteral("Con. time"), QStringLiteral("Discon. time"), QStringLiteral("Con. off-peak")}));
    EXPECT_EQ(g->textMatrix(1, 2), QStringLiteral("00:30:00"));
    // A session added without a disconnected time leaves that cell blank, while the total row
    // below still shows 00:00:00 for the column.
    EXPECT_EQ(g->textMatrix(1, 4), QString());
    EXPECT_EQ(g->textMatrix(4, 2), QStringLiteral("27:05:09"));
    EXPECT_EQ(g->textMatrix(5, 0), QStringLiteral("รวม (4รายการ)"));
    EXPECT_EQ(g->textMatrix(5, 4), QStringLiteral("00:00:00"));
    EXPECT_EQ(g->textMatrix(6, 0), QStringLiteral("Average"));
    // The total row takes the palette's Dark colour and the average row the Button colour, so each
    // stays apart from the data rows.
    EXPECT_EQ(g->cellBackColor(5, 3), g->palette().color(QPalette::Dark));
    EXPECT_EQ(g->cellBackColor(6, 3), g->palette().color(QPalette::Button));
    d.reject();
    EXPECT_FALSE(blnCardHistoryOpen);
}

// With no sessions the grid keeps one empty row under the header, 2 rows in all, and the copy
// still carries that row.
TEST_F(History, NoSessionsGivesOneEmptyRowAndItsCopy) {
    addCard({500001});
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    clickTab(d, 2);
    EXPECT_EQ(d.fxgSessions->rows(), 2);
    QTest::keyClick(d.tbsTabs, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    const QStringList lines = copied.split(QStringLiteral("\r\n"));
    // The copy is joined with CRLF. It holds the account lines, a blank line at index 4, the tab's
    // caption at 5 and the header row at 6. At 7 comes the empty row, whose six columns give five
    // tabs.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("หมายเลขคูปอง500001"));
    EXPECT_EQ(lines[1], QStringLiteral("เวลาที่มี:  1h"));
    EXPECT_TRUE(lines[4].isEmpty());
    EXPECT_EQ(lines[5], QStringLiteral("ประวัติการใช้บริการ"));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("วันที่-เวลา\t")));
    EXPECT_EQ(lines[7], QString(5, u'\t'));

    // Ctrl let go a moment before the C still copies; a C alone does not.
    QGuiApplication::clipboard()->clear();
    // Ctrl is released before C, so the C release carries no modifier; the copy has to be taken on
    // the press.
    QTest::keyPress(d.tbsTabs, Qt::Key_C, Qt::ControlModifier);
    QTest::keyRelease(d.tbsTabs, Qt::Key_Control, Qt::NoModifier);
    QTest::keyRelease(d.tbsTabs, Qt::Key_C, Qt::NoModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(d.tbsTabs, Qt::Key_C);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// An unlimited member with an expiry date, while expiry is switched off globally: the expiry label
// reads the "not in use" text and is disabled rather than showing 47000 as a date.
TEST_F(History, MemberWithoutExpiryShowsItGreyed) {
    addMember({QStringLiteral("somsak"), 0, true, 47000.0, true});
    intCliEnableExpiry = 0;
    selectMemberRecord(QStringLiteral("somsak"));
    frmCardHistory d(window.get());
    open(d, 2);
    EXPECT_EQ(d.lblCrdID->text(), QStringLiteral("ป้อนเลขสมาชิก: somsak"));
    EXPECT_EQ(d.lblCrdCredit->text(), QStringLiteral(" ไม่จำกัดเวลา"));
    EXPECT_EQ(d.lblCrdDteExpiry->text(), QStringLiteral("ไม่ใช้งาน"));
    EXPECT_FALSE(d.lblCrdDteExpiry->isEnabled());
}

// Recharges of 20, 30 and 50: the total row and a highlight that the header
// and the total row cannot take; member rows of another login stay out.
TEST_F(History, RechargesWithTheirTotalAndHighlight) {
    // Only the three recharges of somsak count toward the total, 20 + 30 + 50 = 100. The rows of
    // ann, of card 500001 and the one stamped 44999.9 stay out, which gives 5 rows with header and
    // total.
    addMember({QStringLiteral("somsak")});
    addIncome(4, 20, 0.01, QStringLiteral("a"), 0, QStringLiteral("somsak"));
    addIncome(4, 30, 0.01, QStringLiteral("b"), 0, QStringLiteral("somsak"));
    addIncome(4, 50, 0.01, QStringLiteral("c"), 0, QStringLiteral("somsak"));
    addIncome(4, 70, 0.01, QStringLiteral("other"), 0, QStringLiteral("ann"));
    addIncome(2, 70, 0.01, QStringLiteral("card"), 500001);
    addIncome(4, 70, 0.01, QStringLiteral("before"), 0, QStringLiteral("somsak"), 44999.9);
    strMonetaryFormat = QStringLiteral("# ### ##0.#0");
    selectMemberRecord(QStringLiteral("somsak"));
    frmCardHistory d(window.get());
    open(d, 2);
    FlexGrid* g = d.fxgRecharges;
    ASSERT_EQ(g->rows(), 5);
    EXPECT_EQ(g->textMatrix(4, 0), QStringLiteral("รวม (3เพิ่มเวลา)"));
    EXPECT_EQ(g->textMatrix(4, 1), QStringLiteral("100.00"));
    EXPECT_EQ(g->colAlignment(1), Qt::AlignRight);
    // Choosing the total row is refused: the chosen row and the grid's row both stay at 2. The
    // highlight follows the chosen row, so moving to 3 returns row 2 to the Base colour.
    g->setRow(2);
    EXPECT_EQ(d.selectedRechargeRow(), 2);
    g->setRow(4);  // the total row
    EXPECT_EQ(d.selectedRechargeRow(), 2);
    EXPECT_EQ(g->row(), 2);
    EXPECT_EQ(g->cellBackColor(2, 0), g->palette().color(QPalette::Highlight));
    g->setRow(3);
    EXPECT_EQ(g->cellBackColor(2, 0), g->palette().color(QPalette::Base));
}

// Ten thousand recharges of 19.99: the total in double precision.
TEST_F(History, RechargeTotalOfManySalesIsExact) {
    addCard({500001});
    {
        // A single transaction holds the ten thousand inserts.
        sqlite::Transaction tr(dbMain);
        // 19.99f widened to double is not exactly 19.99, yet the total row at index 10001 (header
        // plus 10000 rows) reads 199 900.00, space-grouped.
        for (int i = 0; i < 10000; ++i) addIncome(2, double(19.99f), 0.01, QStringLiteral("r"), 500001);
        tr.commit();
    }
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    EXPECT_EQ(d.fxgRecharges->textMatrix(10001, 1), QStringLiteral("199 900.00"));
}

// Only pages 3 and 20 carry "Example.org". The search text is upper case, so matching ignores
// letter case. The page of card 500002 stays out, and the tooltip counts 25 rows.
TEST_F(History, VisitedPagesFindNextWrapsAndTheMenuReadsTheHighlight) {
    addCard({500001});
    for (int i = 1; i <= 25; ++i)
        addUrl(500001, {}, 46000 + i * 0.01, QStringLiteral("page %1").arg(i),
               i == 3 || i == 20 ? QStringLiteral("https://Example.org/%1").arg(i) : QStringLiteral("https://site.test/%1").arg(i));
    addUrl(500002, {}, 46000, QStringLiteral("other"), QStringLiteral("https://example.org/x"));
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    clickTab(d, 3);
    EXPECT_TRUE(d.cmdSessionURLSearch->isDefault());
    EXPECT_EQ(d.fxgURLs->toolTip(), QStringLiteral("25บรรทัด"));
    // The journal hook holds no address until a page is highlighted, and reject() empties it
    // again.
    EXPECT_EQ(journalHooks().historyUrl(), QString());

    d.txtSessionURLSearch->setText(QStringLiteral("EXAMPLE"));
    d.cmdSessionURLSearch_Click();
    EXPECT_EQ(lngSelHistoryURLRow, 3);
    d.cmdSessionURLSearch_Click();
    EXPECT_EQ(lngSelHistoryURLRow, 20);
    d.cmdSessionURLSearch_Click();  // wraps to the first match again
    EXPECT_EQ(lngSelHistoryURLRow, 3);
    EXPECT_EQ(journalHooks().historyUrl(), QStringLiteral("https://Example.org/3"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    // A search with no match asks box 67 and leaves the highlight on the last match, row 3.
    d.txtSessionURLSearch->setText(QStringLiteral("nowhere"));
    d.cmdSessionURLSearch_Click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{67});
    EXPECT_EQ(lngSelHistoryURLRow, 3);

    // A press on a row highlights it; on the header row it does nothing.
    d.fxgURLs_MouseDown(Qt::RightButton, 7);
    EXPECT_EQ(lngSelHistoryURLRow, 7);
    d.fxgURLs_MouseDown(Qt::RightButton, 0);
    EXPECT_EQ(lngSelHistoryURLRow, 7);
    d.reject();
    EXPECT_EQ(journalHooks().historyUrl(), QString());
}

// The default button depends on the tab. On the recharges tab of a locked window it is the unlock
// button; on the sessions tab it is Close. fraHistory is indexed from 1, like the tabs.
TEST_F(History, DefaultButtonFollowsTheTabAndEnterFirstCloses) {
    addCard({500001});
    selectCardRecord(500001);
    frmCardHistory d(window.get());
    open(d, 1);
    EXPECT_TRUE(d.cmdClose->isDefault());
    clickTab(d, 2);
    EXPECT_FALSE(d.fraHistory[1]->isVisible());
    EXPECT_TRUE(d.fraHistory[2]->isVisible());
    EXPECT_TRUE(d.cmdClose->isDefault());
    clickTab(d, 1);
    EXPECT_TRUE(d.cmdUnlockOptions->isDefault());

    // A tab chosen with the arrow keys shows its own frame as a click does,
    // and the copy takes that tab's grid.
    d.tbsTabs->setFocus();
    QTest::keyClick(d.tbsTabs, Qt::Key_Right);
    EXPECT_EQ(d.selectedTab(), 2);
    EXPECT_FALSE(d.fraHistory[1]->isVisible());
    EXPECT_TRUE(d.fraHistory[2]->isVisible());
    EXPECT_TRUE(d.cmdClose->isDefault());
    QTest::keyClick(d.tbsTabs, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n")).value(5), QStringLiteral("ประวัติการใช้บริการ"));
    // Return goes to the default button, Close, and hides the dialog.
    QTest::keyClick(d.tbsTabs, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(History, PrintsTheSelectedTabOnThePdfPrinter) {
    // Pointing the PDF printer variable at a temporary folder makes defaultPrinterName() name that
    // printer. The dialog is built inside a block and destroyed there, and the folder is searched
    // for the one PDF only afterwards.
    QTemporaryDir folder;
    qputenv(printerlayer::kPdfPrinterVariable, folder.path().toUtf8());
    strDefaultPrinterName = printerlayer::defaultPrinterName();
    addCard({500001});
    addSession(500001, {}, 46000.5, 30 * kMinute);
    selectCardRecord(500001);
    {
        frmCardHistory d(window.get());
        open(d, 1);
        EXPECT_TRUE(d.cmdPrint->isEnabled());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(d.cmdPrint)->text(QAccessible::Description),
                  QStringLiteral("Print the displayed results on ") + strDefaultPrinterName);
        // The button has no caption: without a printer in the desktop's
        // theme it still shows a picture.
        EXPECT_TRUE(d.cmdPrint->text().isEmpty());
        EXPECT_FALSE(d.cmdPrint->icon().isNull());
        clickTab(d, 2);
        QTest::keyClick(d.tbsTabs, Qt::Key_P, Qt::ControlModifier);
    }
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.pdf")}).size(), 1);
    // With the variable unset and the name cleared, a new dialog finds no printer. Its print
    // button is disabled and its description says so instead of ending in "on".
    qunsetenv(printerlayer::kPdfPrinterVariable);
    strDefaultPrinterName.clear();
    frmCardHistory d(window.get());
    open(d, 1);
    EXPECT_FALSE(d.cmdPrint->isEnabled());
    // Its tip says there is no printer: it named none ("... on ").
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.cmdPrint)->text(QAccessible::Description),
              QStringLiteral("No printer is set up: the displayed results cannot be printed"));
}
