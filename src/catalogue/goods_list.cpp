// The goods list of the counter sale and its low-stock notices.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/goods.h"
#include "catalogue/grid_setup.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_support.h"
#include "core/app_error.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "database/journal.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace goods {

// Only counted stock (mode 1) can be low, e.g. stock 3 with alert level 3 is low; any other mode
// never is.
bool isLow(const clsService& article) { return article.StockMode == 1 && article.Stock <= article.StockMinAlert; }

QString noticeKey(const clsService& article) { return QStringLiteral("SERV_") + QString::number(article.ID); }

void raiseLowStockNotice(const clsService& article) {
    modFunctions::funStatusBarMessageAdd(catalogue::res(10373) + article.Label + catalogue::res(10374), 2, noticeKey(article));
}

QColor stockColor(const clsService& article) { return isLow(article) ? QColor(255, 0, 0) : catalogue::syscolor::windowText(); }

}  // namespace goods

namespace modFunctions {

// Three columns of 2000, 1000 and 6000 twips, and 100 rows of which 1 to 99 are blanked and
// repainted, leaving row 0 as is; the grid is enabled only with the database open, and the sale
// commands stay off until a quantity is entered.
void subInitServices() {
    guardRaise(QStringLiteral("modFunctions.subInitServicesError"), [] {
        using namespace catalogue;
        Controls* c = ui();
        if (!c) return;
        ListGrid* g = c->fxgServices;
        setColumns(g, {{2000, Qt::AlignLeft | Qt::AlignTop}, {1000, Qt::AlignRight | Qt::AlignTop}, {6000, Qt::AlignLeft | Qt::AlignTop}});
        g->setRows(100);
        const QColor text = syscolor::windowText(), back = syscolor::window();
        for (int r = 1; r < 100; ++r) {
            g->clearText(r);
            g->paintRow(r, text, back);
        }
        g->setSelectedRow(0);
        g->setEnabled(blnDBOpen);
        c->cmdServicesCollect->setEnabled(false);
        c->mnuServicesCollect->setEnabled(false);
    });
}

void subFillServices() {
    guardRaise(QStringLiteral("modFunctions.subFillServicesError"), [] {
        using namespace catalogue;
        if (!blnDBOpen) return;
        Controls* c = ui();
        if (!c) return;
        dbdetail::requireOpen(rsServices);
        ListGrid* g = c->fxgServices;
        // In the order of the articles' names (the goods index), as names compare.
        auto s = dbMain.cached(QStringLiteral("SELECT ID, Label, Price, Stock, stock_mode, stock_min_alert FROM services "
                                              "ORDER BY Label COLLATE NOCASE, ID"));
        // With no article the grid is reset, disabled and the collection emptied, so no row refers
        // to an article that is gone.
        if (!s->next()) {
            subInitServices();
            g->setEnabled(false);
            colServices = KeyedCollection<clsService>();
        } else {
            colServices = KeyedCollection<clsService>();
            do {
                auto a = std::make_shared<clsService>();
                a->ID = s->int32(0);
                a->Label = s->text(1);
                a->Price = static_cast<float>(s->real(2));
                a->Stock = s->int32(3);
                a->StockMode = s->int32(4);
                a->StockMinAlert = s->int32(5);
                // The 1-based Index is the article's grid row and, as text, its key; the notice is
                // removed and raised again only if still low, so it follows the current stock.
                a->Index = colServices.count() + 1;
                colServices.add(QString::number(a->Index), a);
                subStatusBarMessageRemove(goods::noticeKey(*a));
                if (goods::isLow(*a)) goods::raiseLowStockNotice(*a);
            } while (s->next());

            // The selection is dropped; shrinking to 1 row before growing to count + 1 discards
            // the old rows, and row 0 gets the 3D highlight colour.
            lngSelServiceIndex = 0;
            g->setSelectedRow(0);
            g->setRows(1);
            g->setRows(colServices.count() + 1);
            g->setBackColor(0, 0, g->cols() - 1, syscolor::highlight3D());
            g->setEnabled(true);
            const QString notCounted = res(10332);
            const QColor text = syscolor::windowText();
            for (const auto& e : colServices) {
                const clsService& a = *e.item;
                g->setText(a.Index, 0, a.Label);
                g->setText(a.Index, 1, moneyText(a.Price, QString()));
                if (a.StockMode == 1) {
                    g->setText(a.Index, 2, QString::number(a.Stock));
                    g->setForeColor(a.Index, 2, 2, goods::stockColor(a));
                } else {
                    g->setText(a.Index, 2, notCounted);
                    g->setForeColor(a.Index, 2, 2, text);
                }
            }
        }
        // The selection panel is cleared and the spinner reset and disabled until a row is picked,
        // since fxgServices_RowColChange enables it again.
        for (int i : {0, 2, 1, 3}) c->lblServSel[i]->setText(QString());
        c->udServicesControlsQuantity->setValue(0);
        c->udServicesControlsQuantity->setEnabled(false);
    });
}

}  // namespace modFunctions
