// The recharge and visited-page tabs of the history window: their fills,
// the highlighted row of each grid, the find-next over the visited pages and
// the pointer on that grid (the main window's URL pop-up).
#include "core/app_error.h"
#include "core/context_keys.h"
#include "core/event_pump.h"
#include "core/messages.h"
#include "core/helpers.h"
#include "database/journal.h"
#include "database/queries.h"
#include "dialogs/bonus_rule.h"
#include "dialogs/dialog_support.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "journals/session_tab.h"
#include "journals/stats.h"

#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

using namespace dialogs;

// ------------------------------------------------------------ recharges

void frmCardHistory::subInitRecharges() {
    // Rebuilds the recharge grid from the income journal. It restores the three column layouts,
    // drops the old highlight and rows, and queries card (type "2", by ID) or member (type "4", by
    // login) payments since creation. It then writes one row per payment and a closing row with
    // the count and total. lngRechargeIDs keeps each payment's ID under its grid row.
    guardRaise(QStringLiteral("frmCardHistory.subInitRechargesError"), [this] {
        FlexGrid* g = fxgRecharges;
        g->setCols(3);
        // The flag keeps fxgRecharges_RowColChange from acting on this reset to the header row.
        inRechargeRowChange_ = true;
        g->setRow(0);
        inRechargeRowChange_ = false;
        const int widths[3] = {1900, 1000, 6600};
        const Qt::Alignment alignments[3] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft};
        const journals::CellFormat formats[3] = {journals::CellFormat::DateTime, journals::CellFormat::Amount,
                                                 journals::CellFormat::Text};
        for (int c = 0; c < 3; ++c) {
            g->setColWidth(c, widths[c]);
            g->setColAlignment(c, alignments[c]);
            g->setColFormat(c, formats[c]);
        }
        // Unhighlights the previously chosen row before the rows are cut, and forgets that row.
        g->moveHighlight(lngSelRechargeRow, 0);
        lngSelRechargeRow = 0;
        g->cutToOneRow();
        g->setBackColor(1, 0, 1, 2, QColor());
        g->setForeColor(1, 0, 1, 2, QColor());
        lngRechargeIDs.clear();
        // Only card histories (1) and member histories (2) have a recharge list.
        if (!blnDBOpen || (lngHistoryType != 1 && lngHistoryType != 2)) return;
        const bool card = lngHistoryType == 1;
        modFunctionsDB::subQueryIncome(card ? objHistoryCard->DateCreation : objHistoryClient->DateCreation, 0,
                                       card ? QStringLiteral("2") : QStringLiteral("4"),
                                       card ? QString::number(objHistoryCard->ID) : QString(), QString(),
                                       card ? QString() : objHistoryClient->login);
        // The result is copied because events run during the fill and may start another query.
        const sqlite::QueryResult rows = rsQueryIncome;
        const int n = rows.count();
        if (n == 0) return;
        const int id = rows.column(QStringLiteral("ID")), stamp = rows.column(QStringLiteral("date_stamp")),
                  income = rows.column(QStringLiteral("income")), label = rows.column(QStringLiteral("Label"));
        // Room for the header, n payments and the total row: with three payments the grid has rows
        // 0 to 4, and the total is on row 4.
        journals::growRows(g, n + 2);
        // n + 1 entries, so an index equals its grid row; entry 0 stays 0 for the header.
        lngRechargeIDs.fill(0, n + 1);
        // The total in double precision: single precision loses cents.
        double total = 0;
        EventPump pump;
        for (int i = 0; i < n; ++i) {
            const int row = i + 1;
            const double amount = rows.value(i, income).toDouble();
            // Rounded after each payment, so the sum stays at money precision over a long history.
            total = roundMoney(total + amount);
            g->setNumber(row, 0, rows.value(i, stamp).toDouble());
            g->setNumber(row, 1, amount);
            g->setTextMatrix(row, 2, rows.value(i, label).toString());
            lngRechargeIDs[row] = rows.value(i, id).toInt();
            pump.step();
        }
        // The closing row reads res(10387), then the count in parentheses followed by res(10551);
        // column 1 of that row gets the total.
        g->setClosingRow(n + 1, QPalette::Dark, res(10387) + QStringLiteral(" (") + QString::number(n) + res(10551) + u')');
        g->setNumber(n + 1, 1, total);
        g->showEnd();
    });
}

// Moves the highlight to the current row. The header and the total row send the grid back to the
// previous data row, or to the header if there is none. With three payments, last is 4, so a click
// on row 4 returns to the earlier choice.
void frmCardHistory::fxgRecharges_RowColChange() {
    if (inRechargeRowChange_) return;
    guardShow(QStringLiteral("frmCardHistory.fxgRecharges_RowColChangeError"), [this] {
        FlexGrid* g = fxgRecharges;
        inRechargeRowChange_ = true;
        const auto done = qScopeGuard([this] { inRechargeRowChange_ = false; });
        const int r = g->row();
        const int last = g->rows() - 1;
        // The header and the total row are never chosen.
        if (r < 1 || r == last) {
            g->setRow(lngSelRechargeRow > 0 && lngSelRechargeRow < last ? lngSelRechargeRow : 0);
            return;
        }
        // Clamps a stale selection to the grid's size before moveHighlight reads it.
        if (lngSelRechargeRow > last) lngSelRechargeRow = last;
        g->setCol(0);
        g->moveHighlight(lngSelRechargeRow, r);
        lngSelRechargeRow = r;
    });
}

// As with the recharge dialog's grid, a click on the already current row makes the first choice
// itself.
void frmCardHistory::fxgRecharges_Click() {
    guardShow(QStringLiteral("frmCardHistory.fxgRecharges_ClickError"), [this] {
        if (lngSelRechargeRow == 0) fxgRecharges_RowColChange();
    });
}

// ------------------------------------------------------------ visited pages

void frmCardHistory::subInitLocalURLs() {
    // Rebuilds the visited-page grid for a card or member history: date, workstation, title and
    // URL, one row per page visit and no total row. The tooltip gives the count.
    guardRaise(QStringLiteral("frmCardHistory.subInitLocalURLsError"), [this] {
        FlexGrid* g = fxgURLs;
        g->setCols(4);
        inUrlRowChange_ = true;
        g->setRow(0);
        inUrlRowChange_ = false;
        const int widths[4] = {1900, 1200, 2000, 7000};
        for (int c = 0; c < 4; ++c) {
            g->setColWidth(c, widths[c]);
            g->setColAlignment(c, Qt::AlignLeft);
            g->setColFormat(c, c == 0 ? journals::CellFormat::DateTime : journals::CellFormat::Text);
        }
        g->cutToOneRow();
        if (!blnDBOpen || (lngHistoryType != 1 && lngHistoryType != 2)) return;
        const bool card = lngHistoryType == 1;
        modFunctionsDB::subQueryURLs(card ? objHistoryCard->DateCreation : objHistoryClient->DateCreation, 0,
                                     card ? QString::number(objHistoryCard->ID) : QString(), QString(),
                                     card ? QString() : objHistoryClient->login);
        const sqlite::QueryResult rows = rsQueryUrls;
        const int n = rows.count();
        if (n == 0) return;
        const int stamp = rows.column(QStringLiteral("date_stamp")), station = rows.column(QStringLiteral("workstation_name")),
                  title = rows.column(QStringLiteral("title")), url = rows.column(QStringLiteral("url"));
        // n + 1 rows: the header and one row per visit.
        journals::growRows(g, n + 1);
        EventPump pump;
        for (int i = 0; i < n; ++i) {
            const int row = i + 1;
            g->setNumber(row, 0, rows.value(i, stamp).toDouble());
            g->setTextMatrix(row, 1, rows.value(i, station).toString());
            g->setTextMatrix(row, 2, rows.value(i, title).toString());
            g->setTextMatrix(row, 3, rows.value(i, url).toString());
            pump.step();
        }
        g->showEnd();
        g->setToolTip(QString::number(n) + res(10303));
    });
}

// There is no total row here, so unlike the recharge grid the last row can be chosen.
void frmCardHistory::fxgURLs_RowColChange() {
    if (inUrlRowChange_) return;
    guardShow(QStringLiteral("frmCardHistory.fxgURLs_RowColChangeError"), [this] {
        FlexGrid* g = fxgURLs;
        inUrlRowChange_ = true;
        const auto done = qScopeGuard([this] { inUrlRowChange_ = false; });
        const int r = g->row();
        const int last = g->rows() - 1;
        if (r < 1) {
            g->setRow(lngSelHistoryURLRow > 0 && lngSelHistoryURLRow <= last ? lngSelHistoryURLRow : 0);
            return;
        }
        if (lngSelHistoryURLRow > last) lngSelHistoryURLRow = last;
        g->setCol(0);
        g->moveHighlight(lngSelHistoryURLRow, r);
        lngSelHistoryURLRow = r;
    });
}

void frmCardHistory::fxgURLs_Click() {
    guardShow(QStringLiteral("frmCardHistory.fxgURLs_ClickError"), [this] {
        if (lngSelHistoryURLRow == 0) fxgURLs_RowColChange();
    });
}

// A press on a data row first makes that row current (under the guard) and runs the row change
// once. A right press then pops the session journal's URL menu at the cursor, if that tab and its
// menu exist.
void frmCardHistory::fxgURLs_MouseDown(Qt::MouseButton button, int row) {
    guardShow(QStringLiteral("frmCardHistory.fxgURLs_MouseDownError"), [&] {
        FlexGrid* g = fxgURLs;
        if (row <= 0 || row >= g->rows()) return;  // the header row, or below the last row
        if (row != g->row()) {
            inUrlRowChange_ = true;
            g->setRow(row);
            inUrlRowChange_ = false;
            fxgURLs_RowColChange();
        }
        if (button != Qt::RightButton) return;
        if (SessionJournalTab* tab = SessionJournalTab::instance())
            if (QMenu* menu = tab->controls().mnuSessionURLDropDown) menu->popup(QCursor::pos());
    });
}

// The keyboard menu key brings up the same URL menu at the grid's keyboard point, after making the
// current row the chosen one if it was not.
void frmCardHistory::fxgURLs_MenuKey() {
    guardShow(QStringLiteral("frmCardHistory.fxgURLs_MenuKeyError"), [this] {
        FlexGrid* g = fxgURLs;
        const int row = g->row();
        if (row < 1 || row >= g->rows()) return;
        if (row != lngSelHistoryURLRow) fxgURLs_RowColChange();
        if (SessionJournalTab* tab = SessionJournalTab::instance())
            if (QMenu* menu = tab->controls().mnuSessionURLDropDown) contextkeys::popUp(menu, g->keyboardMenuPoint());
    });
}

// Finds the next row whose title and URL, joined by a space, contain the search text, ignoring
// case. With row 5 current of 8, it checks rows 6 to 8 and then 1 to 5, so a single match on the
// current row is found again. With the header current, it checks rows 1 to the last only.
void frmCardHistory::cmdSessionURLSearch_Click() {
    guardShow(QStringLiteral("frmCardHistory.cmdSessionURLSearch_ClickError"), [this] {
        const QString wanted = txtSessionURLSearch->text().toLower();
        if (wanted.isEmpty()) return;
        modGlobalFunctions::funSetFocus(cmdSessionURLSearch);
        FlexGrid* g = fxgURLs;
        const int current = g->row();
        const int last = g->rows() - 1;
        const auto matches = [&](int r) {
            return (g->textMatrix(r, 2) + u' ' + g->textMatrix(r, 3)).toLower().contains(wanted);
        };
        int found = 0;
        for (int r = current + 1; r <= last && !found; ++r)
            if (matches(r)) found = r;
        if (current > 0)
            for (int r = 1; r <= current && !found; ++r)
                if (matches(r)) found = r;
        // A match becomes current under the guard, and the row change then runs once to highlight
        // it. No match shows message 67.
        if (found) {
            inUrlRowChange_ = true;
            g->setRow(found);
            inUrlRowChange_ = false;
            fxgURLs_RowColChange();
        } else {
            modMessageManager::funMsg(67);
        }
        // Focus goes back to the search box either way, ready for the next search.
        modGlobalFunctions::funSetFocus(txtSessionURLSearch);
    });
}
