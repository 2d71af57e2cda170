/*
 * Reads every row of the services table in its default order (label without case, then ID) into
 * clsService records, numbering them from 1 by their place in that order; guardRaise reports any
 * failure under the given error name.
 */
#include "database/services_list.h"

#include "core/app_error.h"
#include "database/db_main.h"
#include "database/schema.h"

namespace modFunctionsDB {

QVector<clsService> funDBServiceList() {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBServiceListError"), [] {
        dbdetail::requireOpen(rsServices);
        auto s = dbMain.cached(QStringLiteral("SELECT ID, Label, Price, Stock, stock_mode, stock_min_alert FROM services ORDER BY ") +
                               QLatin1String(dbschema::kServicesDefaultOrder));
        QVector<clsService> articles;
        while (s->next()) {
            clsService a;
            a.ID = s->int32(0);
            // A NULL label becomes an empty string.
            a.Label = s->isNull(1) ? QString() : s->text(1);
            a.Price = static_cast<float>(s->real(2));
            a.Stock = s->int32(3);
            a.StockMode = s->int32(4);
            a.StockMinAlert = s->int32(5);
            a.Index = static_cast<qint32>(articles.size()) + 1;
            articles.append(a);
        }
        return articles;
    });
}

}  // namespace modFunctionsDB
