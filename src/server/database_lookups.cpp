/*
 * Reads post-paid tariffs and checks card numbers in the main database, after requireOpen checks
 * each table involved.
 */
#include "server/database_lookups.h"

#include "database/db_main.h"

namespace serverdb {
QVector<PostPaidTariff> postPaidTariffs(qint16 postPaidMode) {
    dbdetail::requireOpen(rsRecharges);
    // Mode 1 keeps rows whose usage_order is not positive; other modes drop them.
    const sqlite::QueryResult rows = dbMain.query(
        postPaidMode == 1
            ? QStringLiteral("SELECT time, price FROM recharges WHERE type_postpaid_ss <> 0 ORDER BY time")
            : QStringLiteral("SELECT time, price FROM recharges WHERE type_postpaid_ss <> 0 AND usage_order > 0 ORDER BY usage_order"));
    QVector<PostPaidTariff> tariffs;
    tariffs.reserve(rows.count());
    for (int r = 0; r < rows.count(); ++r) tariffs.push_back({rows.value(r, 0).toDouble(), rows.value(r, 1).toFloat()});
    return tariffs;
}

bool cardNumberTaken(qint32 number) {
    for (const TableCursor* table : {&rsCards, &rsCardsPending, &rsClients}) dbdetail::requireOpen(*table);
    // The lookups stop at the first row found; the login check uses the decimal text, so 42
    // matches login "42".
    return dbMain.scalar(QStringLiteral("SELECT 1 FROM cards WHERE ID = ?"), number).isValid() ||
           dbMain.scalar(QStringLiteral("SELECT 1 FROM cards_pending WHERE ID = ?"), number).isValid() ||
           dbMain.scalar(QStringLiteral("SELECT 1 FROM clients WHERE login = ?"), QString::number(number)).isValid();
}
}  // namespace serverdb
