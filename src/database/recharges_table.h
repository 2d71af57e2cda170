#pragma once
// The tariff table (recharges) as its editors use it: the rows in the orders
// of the table's indexes, one row by its id, the writes of one row, and the
// post-paid reference order (usage_order) with its close-ups. Every value is
// a bound parameter; yes/no columns are written -1/0 and read as "<> 0".
//
// The reference order: the references hold usage_order 1 to n without gap or
// repetition, every other row 0. Each write that changes the order of more
// than one row runs as one transaction and is committed when the call
// returns, so a failure leaves the order as it was, never half renumbered.
// Each procedure logs a failure and raises error 4646 (the database closed
// among others).

#include <QString>
#include <QVector>
#include <optional>

struct RechargeRow {
    qint32 id = 0;
    QString caption;  // "" for a Null caption
    double time = 0;  // day fraction of a time of day; 0 for an unlimited tariff
    float price = 0;
    qint16 validity = 1;
    qint16 validityType = 2;  // 0 hours, 1 days, 2 weeks, 3 months, 4 years
    bool typeCard = false;
    bool typeClient = false;
    bool typePrepaidSs = false;
    bool typePostpaidSs = false;
    bool unlimitedPlay = false;
    qint16 usageOrder = 0;
};

namespace dbschema {
// The ORDER BY keys of the tariff indexes (see funDBRecharges).
QString rechargesIndexOrder(qint32 order);
}  // namespace dbschema

namespace modFunctionsDB {
// Every tariff in the order of an index: 2 orderByTime, 3 orderByPrice,
// 4 orderByValidity, 5 orderByType, any other value RechargesIndex (the
// caption). Keys ascend; yes/no keys sort -1 (yes) first. Ties end by id.
QVector<RechargeRow> funDBRecharges(qint32 order);
// The row of that id; none when there is none.
std::optional<RechargeRow> funDBSeekRecharge(qint32 id);
// Appends the row (its id is ignored) and returns the id the table gave it.
qint32 funDBAddRecharge(const RechargeRow& row);
// Rewrites every column but usage_order of the row with the record's id. A
// tariff whose stored type_postpaid_ss is yes and whose record's is no leaves
// the reference order: the references behind it close up and its own
// usage_order becomes 0. False (nothing written) when no row has the id.
bool funDBModifyRecharge(const RechargeRow& row);
// Deletes the row, closing up the references behind it first when it is one.
// False (nothing written) when no row has the id.
bool funDBDeleteRecharge(qint32 id);

// The post-paid tariffs that are references, by usage_order; the other
// post-paid tariffs (usage_order 0), by time.
QVector<RechargeRow> funDBPostpaidReferences();
QVector<RechargeRow> funDBPostpaidOthers();
// The post-paid tariffs by time (what the end-increment label reads).
QVector<RechargeRow> funDBPostpaidByTime();
// Makes the tariff reference number `order` (a tick: the end of the order).
// False when no row has the id.
bool funDBSetRechargeUsageOrder(qint32 id, qint16 order);
// Takes the tariff out of the references: its usage_order becomes 0 and the
// post-paid references behind it move up by one. Nothing when no row has the
// id.
void subDBUntickReference(qint32 id);
// Exchanges the places of two neighbouring references: the moved one's
// usage_order steps by `step` (-1 towards the front, +1 towards the back),
// the other's by the opposite. A tariff that is not found is left alone.
void subDBMoveReference(qint32 movedId, qint32 otherId, qint16 step);
}  // namespace modFunctionsDB
