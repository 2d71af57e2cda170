// Layouts of the cards, members, income, goods and session journal pages.
// One pattern on every page: a border shape around the left column and one
// around the right area 60 twips apart, a grid one pixel inside its border,
// a button row 60 twips above the bottom of its area.
#include "core/app_error.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "journals/flex_grid.h"
#include "journals/session_chart.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"
#include "shell/shell.h"
#include "core/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace {
using namespace twips;

// The page size: every page frame has the same one.
QSize pageSize(const frmMain* w) { return {width(w->fraFunctions[2]), height(w->fraFunctions[2])}; }

// A grid one pixel inside its border shape.
void insideBorder(QWidget* grid, const QWidget* border, int extraTop = 0) {
    // Insets by one pixel on each side, so width and height shrink by two pixels. extraTop moves
    // the top down and shortens the height by the same amount, which leaves room above the grid.
    place(grid, left(border) + pixelX(), top(border) + pixelY() + extraTop, width(border) - 2 * pixelX(),
          height(border) - 2 * pixelY() - extraTop);
}

// The detail panel's title and button row within the right-hand border.
void detailPanel(const QWidget* border, QWidget* title, QWidget* buttonRow) {
    setLeft(title, left(border));
    setWidth(title, width(border));
    // The row's top is measured from the border's height alone. This gives the right place only
    // because rightArea puts each right-hand border at top 0. For a border 5000 high and a row 600
    // high, the top is 4340.
    setTop(buttonRow, height(border) - height(buttonRow) - 60);
    setLeft(buttonRow, left(border) + 60);
    // Leaves a 60-twip margin on each side of the button row.
    setWidth(buttonRow, width(border) - 120);
}

// The border starts 60 twips past the left column and runs to the page's right edge. A 3000-wide
// column on a 9000-wide page gives left 3060 and width 5940.
void rightArea(QWidget* border, const QWidget* leftColumn, int PW, int PH) {
    setLeft(border, width(leftColumn) + 60);
    setTop(border, 0);
    setHeight(border, PH);
    setWidth(border, PW - left(border));
}

template <class F>
void layoutProcedure(const char* procedureText, F&& body) {
    frmMain* w = frmMain::instance();
    if (!w) return;
    guardRaise(QLatin1String(procedureText), [&] { body(w, pageSize(w).width(), pageSize(w).height()); });
}
}  // namespace

namespace modFunctions {

void subResizeCards() {
    layoutProcedure("modFunctions.subResizeCardsError", [](frmMain* w, int PW, int PH) {
        QFrame* border = w->shpCrdListBorder;
        // The pending frame is pinned to the bottom of the page whether or not it is shown.
        setTop(w->fraCrdPending, PH - height(w->fraCrdPending));
        if (blnDBOpen) {
            const bool pending = rsCardsPending.hasRows();
            w->fraCrdPending->setVisible(pending);
            // The list gives up room for the pending frame plus 60 twips only while pending cards
            // exist. With the database closed, the frame is hidden and takes no room.
            const int P = pending ? height(w->fraCrdPending) + 60 : 0;
            // With PH 6000, a pending frame of 900 (so P is 960), border top 120, total frame 300
            // and a 15-twip pixel, the height is 6000-960-120-300+15 = 4635.
            setHeight(border, PH - P - top(border) - height(w->fraCrdListTotal) + pixelY());
        } else {
            w->fraCrdPending->setVisible(false);
            setHeight(border, PH - top(border) - height(w->fraCrdListTotal) + pixelY());
        }
        setHeight(w->fxgCards, height(border) - 2 * pixelY());
        // The totals frame starts on the border's last pixel, so the two overlap by one pixel.
        setTop(w->fraCrdListTotal, height(border) + top(border) - pixelY());
        rightArea(w->shpCrdControlsBorder, border, PW, PH);
        detailPanel(w->shpCrdControlsBorder, w->lblCrdSel[0], w->fraCrdControls);
        // V is the width left for a value: the title's width, less the width of the label beside
        // it, less 180 twips.
        const int V = width(w->lblCrdSel[0]) - width(w->lbl[7]) - 180;
        for (int i = 1; i <= 3; ++i) setWidth(w->lblCrdSel[i], V);
        // Label 4 shares its line with label 5. It gives up label 5's width, less one pixel so
        // that the two overlap.
        setWidth(w->lblCrdSel[4], V - width(w->lblCrdSel[5]) + pixelX());
        setWidth(w->cmbCrdType, V);
        setWidth(w->shpCrdComment, V);
        setWidth(w->txtCrdComment, V - 120);
        // Rounded to the nearest whole number, halves to the even one.
        intEmptyGridRows = static_cast<qint16>(std::nearbyint((height(w->fxgCards) - 255) / 240.0 - 1));
    });
}

void subResizeClients() {
    layoutProcedure("modFunctions.subResizeClientsError", [](frmMain* w, int PW, int PH) {
        QFrame* border = w->shpCliListBorder;
        // The member list has no pending frame, so it follows the cards layout with the database
        // closed.
        setHeight(border, PH - top(border) - height(w->fracliListTotal) + pixelY());
        setHeight(w->fxgClients, height(border) - 2 * pixelY());
        setTop(w->fracliListTotal, PH - height(w->fracliListTotal));
        rightArea(w->shpCliControlsBorder, border, PW, PH);
        detailPanel(w->shpCliControlsBorder, w->lblCliSel[0], w->fraCliControls);
        const int V = width(w->lblCliSel[0]) - width(w->lbl[42]) - 180;
        for (int i : {1, 2, 3, 6}) setWidth(w->lblCliSel[i], V);
        setWidth(w->lblCliSel[4], V - width(w->lblCliSel[5]) + pixelX());
        setWidth(w->lblCliSel[7], V - width(w->lblCliSel[8]) + pixelX());
    });
}

void subResizeIncome() {
    layoutProcedure("modFunctions.subResizeIncomeError", [](frmMain* w, int PW, int PH) {
        setTop(w->fraIncomeControls, PH - height(w->fraIncomeControls) - 60);
        setHeight(w->shpIncomeFilters, PH);
        QFrame* border = w->shpIncomeListBorder;
        setLeft(border, width(w->shpIncomeFilters) + 60);
        // The income list takes the rest of the page after the filters and a 60-twip gap.
        setWidth(border, PW - width(w->shpIncomeFilters) - 60);
        setHeight(border, PH);
        insideBorder(w->fxgIncome, border);
    });
}

void subResizeServices() {
    layoutProcedure("modFunctions.subResizeServicesError", [](frmMain* w, int PW, int PH) {
        QFrame* list = w->shpServicesListBorder;
        setHeight(list, PH);
        QFrame* border = w->shpServicesControlsBorder;
        setLeft(border, width(list) + 60);
        setHeight(border, PH);
        setWidth(border, PW - left(border));
        setLeft(w->lblServSel[0], left(border));
        setWidth(w->lblServSel[0], width(border));
        // The three value labels are 2000 twips narrower than their border.
        for (int i = 1; i <= 3; ++i) setWidth(w->lblServSel[i], width(border) - 2000);
        setLeft(w->fraServicesControls, left(border) + 60);
        setTop(w->fraServicesControls, height(border) - height(w->fraServicesControls) - 60);
        setWidth(w->lblServicesTitle, width(list));
        // The title's height is passed as extraTop, so the grid starts just below the services
        // title.
        insideBorder(w->fxgServices, list, height(w->lblServicesTitle));
    });
}

void subResizeSession() {
    layoutProcedure("modFunctions.subResizeSessionError", [](frmMain* w, int PW, int PH) {
        setTop(w->fraSessionControls, PH - height(w->fraSessionControls) - 60);
        setHeight(w->shpSessionControlsBorder, PH);
        setLeft(w->tbsSessionResultType, width(w->shpSessionControlsBorder) + 60);

        // Result frame 3 is placed first, and frames 1, 2, 4 and 5 copy its rectangle, so all five
        // result pages lie exactly on top of one another.
        QFrame* third = w->fraSessionResults[3];
        const int resultsTop = height(w->tbsSessionResultType);
        const int resultsLeft = width(w->shpSessionControlsBorder) + 60;
        // The frame starts below the result-type tabs and fills the rest of the page to the right
        // of the filters.
        place(third, resultsLeft, resultsTop, PW - resultsLeft, PH - resultsTop);
        for (int i : {1, 2, 4, 5}) setRect(w->fraSessionResults[i], rect(third));
        const int FW = width(third), FH = height(third);
        // The borders are placed at 0,0 with the frame's own size, so they are measured inside a
        // result frame rather than on the page.
        for (int i = 1; i <= 5; ++i) place(w->shpSessionResultsBorder[i], 0, 0, FW, FH);

        QFrame* search = w->fraSessionResultsURLSearch;
        setTop(search, FH - height(search) - 60);
        w->linX1 = 0;
        w->linX2 = FW;
        // The separator lies 60 twips above the search frame, which itself sits 60 twips above the
        // frame's bottom. linY is kept on the window.
        w->linY = FH - height(search) - 120;
        place(w->linSessionResultsURLs, w->linX1, w->linY, w->linX2 - w->linX1, pixelY());

        // Grid 2 sets the reference rectangle. Grids 1 and 3, the chart and the line shape all
        // copy it.
        place(w->fxgSession[2], pixelX(), pixelY(), FW - 2 * pixelX(), FH - 2 * pixelY());
        const QRect gridRect = rect(w->fxgSession[2]);
        for (int i : {1, 3}) setRect(w->fxgSession[i], gridRect);
        setRect(w->fxgSessionChart, gridRect);
        setRect(w->shpSessionLines, gridRect);
        // Grid 4 stops one pixel above the separator, leaving the URL search area below it.
        place(w->fxgSession[4], gridRect.x(), gridRect.y(), gridRect.width(), w->linY - pixelY());
        // The tab strip gets the result frames' width. Its left edge was already set above.
        setWidth(w->tbsSessionResultType, FW);
    });
}

}  // namespace modFunctions
