// The pending-card grid: cards generated in advance and not yet sold, shown
// straight from their table.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/grid_setup.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_support.h"
#include "core/app_error.h"
#include "core/conversions.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"

#include <QFrame>

namespace pendinggrid {
// Places the pending grid inside its border shape with three columns: card number, credit and
// price. The first column is fitted to a six-digit sample and the second to the credit samples.
// The grid is usable only with the database open.
void setUp(catalogue::Controls& c) {
    using namespace catalogue;
    ListGrid* g = c.fxgCrdPending;
    placeInBorder(g, c.shpCrdPending, true);
    setColumns(g, {{670, Qt::AlignHCenter | Qt::AlignTop}, {800, Qt::AlignRight | Qt::AlignTop}, {1500, Qt::AlignLeft | Qt::AlignTop}});
    g->fitColTo(0, {QStringLiteral("000000")});
    g->fitColTo(1, creditSamples());
    g->setEnabled(blnDBOpen);
}
}  // namespace pendinggrid

namespace modFunctions {

void subFillCardsPending() {
    guardRaise(QStringLiteral("modFunctions.subFillCardsPendingError"), [] {
        using namespace catalogue;
        // Does nothing while the database is closed or there are no controls.
        if (!blnDBOpen) return;
        Controls* c = ui();
        if (!c) return;
        dbdetail::requireOpen(rsCardsPending);
        ListGrid* g = c->fxgCrdPending;
        auto s = dbMain.cached(QStringLiteral("SELECT ID, unlimited_play, time_credit, price FROM cards_pending ORDER BY ID"));
        if (!s->next()) {
            // No pending card: blank rows in a disabled grid, counting none.
            g->setRows(5);
            for (int r = 1; r < g->rows(); ++r) g->clearText(r);
            g->setEnabled(false);
            g->setToolTip(res(10953, QStringLiteral("0")));
            return;
        }
        // Every data row is drawn afresh.
        g->setRows(2);
        g->clearText(1);
        const QString unlimited = res(11000);
        int n = 0;
        do {
            ++n;
            // Rows grow by doubling: starting from 2, the second card makes 4 rows and the fourth
            // makes 8. The final setRows trims this to one row per card plus row 0.
            if (g->rows() <= n) g->setRows(std::max(n + 1, 2 * g->rows()));
            g->setText(n, 0, QString::number(s->int32(0)));
            // The unlimited flag wins, and the credit is then not shown.
            g->setText(n, 1, s->yesNo(1) ? unlimited : modGlobalFunctions::funFormatTime(s->real(2)));
            g->setText(n, 2, moneyText(static_cast<float>(s->real(3)), strMonetarySymbol));
        } while (s->next());
        g->setRows(n + 1);
        g->setEnabled(true);
        g->setCol(0);
        // The tooltip carries the card count through resource 10953.
        g->setToolTip(res(10953, QString::number(n)));
        g->setRow(0);
    });
}

}  // namespace modFunctions
