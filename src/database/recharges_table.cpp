/*
 * Reads and writes the tariff table through one query helper. select adds the column list, binds
 * the arguments and turns each row into a RechargeRow, and every public call wraps its work in
 * guardRaise under its own error name. Writes that touch the post-paid reference order (modify,
 * delete, untick, move) read and renumber inside one transaction, closing the gap a leaving
 * reference makes. Each add, modify or delete calls ratesinforce::written once the row is in the
 * table, so the dearest post-paid tariff is noted at the moment of the change.
 */
#include "database/recharges_table.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "database/db_main.h"
#include "database/rates_in_force.h"
#include "database/schema.h"

#include <cmath>

namespace {

// The column order is fixed because readRow reads by position, so a column added here must be read
// at the same index there.
const QString kColumns = QStringLiteral(
    "id, caption, time, price, validity, validity_type, type_card, type_client, type_prepaid_ss, type_postpaid_ss, "
    "unlimited_play, usage_order");

// A Null caption becomes the empty text, the stored real price is narrowed to float, and the
// yes/no columns go through yesNo.
RechargeRow readRow(const sqlite::Statement& s) {
    RechargeRow r;
    r.id = s.int32(0);
    r.caption = s.isNull(1) ? QString() : s.text(1);
    r.time = s.real(2);
    r.price = static_cast<float>(s.real(3));
    r.validity = static_cast<qint16>(s.int64(4));
    r.validityType = static_cast<qint16>(s.int64(5));
    r.typeCard = s.yesNo(6);
    r.typeClient = s.yesNo(7);
    r.typePrepaidSs = s.yesNo(8);
    r.typePostpaidSs = s.yesNo(9);
    r.unlimitedPlay = s.yesNo(10);
    r.usageOrder = static_cast<qint16>(s.int64(11));
    return r;
}

// Every read of the table goes through here. The open check comes before any SQL, the statement is
// cached by its full text, and the arguments fill the tail's placeholders in order; no match gives
// an empty vector.
template <class... A>
QVector<RechargeRow> select(const QString& tail, const A&... args) {
    dbdetail::requireOpen(rsRecharges);
    sqlite::CachedStatement s = dbMain.cached(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM recharges ") + tail);
    s->bindAll(args...);
    QVector<RechargeRow> rows;
    while (s->next()) rows.append(readRow(*s));
    return rows;
}

// Amounts are stored rounded to four decimals.
double currency(float amount) { return std::round(double(amount) * 10000.0) / 10000.0; }

// The references behind reference n move up by one.
void closeUpBehind(qint16 n) {
    // Every row with a larger usage_order moves, post-paid or not, while rows at 0 or at n stay.
    // Example: n = 2 with references 1 to 4 gives 1, 2, 2, 3 until the caller clears or deletes
    // the row still at 2.
    dbMain.run(QStringLiteral("UPDATE recharges SET usage_order = usage_order - 1 WHERE usage_order > ?"), n);
}

}  // namespace

namespace dbschema {
// Each key list follows the fields of the index of that number in the version-40 layout. Caption
// is compared without case, and id comes last so that equal keys still return in a fixed order.
QString rechargesIndexOrder(qint32 order) {
    switch (order) {
    case 2: return QStringLiteral("time, price, caption COLLATE NOCASE, id");
    case 3: return QStringLiteral("price, time, caption COLLATE NOCASE, id");
    case 4: return QStringLiteral("validity_type, validity, caption COLLATE NOCASE, time, price, id");
    case 5:
        return QStringLiteral("type_card, type_client, type_prepaid_ss, type_postpaid_ss, caption COLLATE NOCASE, time, "
                              "price, id");
    default: return QString::fromLatin1(kRechargesDefaultOrder);
    }
}
}  // namespace dbschema

namespace modFunctionsDB {

QVector<RechargeRow> funDBRecharges(qint32 order) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBRechargesError"),
                      [&] { return select(QStringLiteral("ORDER BY ") + dbschema::rechargesIndexOrder(order)); });
}

// id is the table's auto-numbered key, so at most one row comes back.
std::optional<RechargeRow> funDBSeekRecharge(qint32 id) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBSeekRechargeError"), [&]() -> std::optional<RechargeRow> {
        const QVector<RechargeRow> rows = select(QStringLiteral("WHERE id = ?"), id);
        if (rows.isEmpty()) return std::nullopt;
        return rows.first();
    });
}

// The record's usage_order is stored as given, with no renumbering of other rows, and the price is
// rounded by currency first. A throw leaves the lambda before written, so only a stored row is
// noted.
qint32 funDBAddRecharge(const RechargeRow& r) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBAddRechargeError"), [&] {
        dbdetail::requireOpen(rsRecharges);
        dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, validity, validity_type, type_card, type_client, "
                                  "type_prepaid_ss, type_postpaid_ss, unlimited_play, usage_order) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   r.caption, r.time, currency(r.price), r.validity, r.validityType, r.typeCard, r.typeClient,
                   r.typePrepaidSs, r.typePostpaidSs, r.unlimitedPlay, r.usageOrder);
        const auto id = static_cast<qint32>(dbMain.lastInsertId());
        ratesinforce::written(appclock::nowDay());
        return id;
    });
}

bool funDBModifyRecharge(const RechargeRow& r) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBModifyRechargeError"), [&] {
        dbdetail::requireOpen(rsRecharges);
        sqlite::Transaction transaction(dbMain);
        // The stored row is read inside the transaction, so its type_postpaid_ss and usage_order
        // are the ones the update replaces; returning false here commits nothing.
        const QVector<RechargeRow> stored = select(QStringLiteral("WHERE id = ?"), r.id);
        if (stored.isEmpty()) return false;
        // The record's usageOrder is not used: the stored number is written back unless the tariff
        // stops being post-paid.
        qint16 usageOrder = stored.first().usageOrder;
        const bool leavesPostpaid = stored.first().typePostpaidSs && !r.typePostpaidSs;
        // Example: the stored row is reference 3 of 5 and the record clears type_postpaid_ss.
        // References 4 and 5 become 3 and 4, then this row is written with 0; a row at 0 has
        // nothing to close.
        if (leavesPostpaid && usageOrder > 0) {
            closeUpBehind(usageOrder);
            usageOrder = 0;
        }
        dbMain.run(QStringLiteral("UPDATE recharges SET time = ?, unlimited_play = ?, price = ?, validity = ?, validity_type = ?, "
                                  "caption = ?, type_card = ?, type_client = ?, type_prepaid_ss = ?, type_postpaid_ss = ?, "
                                  "usage_order = ? WHERE id = ?"),
                   r.time, r.unlimitedPlay, currency(r.price), r.validity, r.validityType, r.caption, r.typeCard,
                   r.typeClient, r.typePrepaidSs, r.typePostpaidSs, usageOrder, r.id);
        transaction.commit();
        ratesinforce::written(appclock::nowDay());
        return true;
    });
}

bool funDBDeleteRecharge(qint32 id) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBDeleteRechargeError"), [&] {
        dbdetail::requireOpen(rsRecharges);
        sqlite::Transaction transaction(dbMain);
        // An invalid value means no row has the id. The close-up runs before the row goes, all in
        // one transaction.
        const QVariant order = dbMain.scalar(QStringLiteral("SELECT usage_order FROM recharges WHERE id = ?"), id);
        if (!order.isValid()) return false;
        const qint16 n = static_cast<qint16>(order.toInt());
        if (n > 0) closeUpBehind(n);
        dbMain.run(QStringLiteral("DELETE FROM recharges WHERE id = ?"), id);
        transaction.commit();
        ratesinforce::written(appclock::nowDay());
        return true;
    });
}

QVector<RechargeRow> funDBPostpaidReferences() {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBPostpaidReferencesError"), [] {
        // Yes is stored as -1, hence the test against 0 rather than 1.
        return select(QStringLiteral("WHERE type_postpaid_ss <> 0 AND usage_order <> 0 ORDER BY usage_order, id"));
    });
}

QVector<RechargeRow> funDBPostpaidOthers() {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBPostpaidOthersError"), [] {
        return select(QStringLiteral("WHERE type_postpaid_ss <> 0 AND usage_order = 0 ORDER BY time, id"));
    });
}

QVector<RechargeRow> funDBPostpaidByTime() {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBPostpaidByTimeError"),
                      [] { return select(QStringLiteral("WHERE type_postpaid_ss <> 0 ORDER BY time, id")); });
}

// The number is written as passed, outside a transaction and without touching other rows. The
// result says whether the update matched a row.
bool funDBSetRechargeUsageOrder(qint32 id, qint16 order) {
    return guardRaise(QStringLiteral("modFunctionsDB.funDBSetRechargeUsageOrderError"), [&] {
        dbdetail::requireOpen(rsRecharges);
        return dbMain.run(QStringLiteral("UPDATE recharges SET usage_order = ? WHERE id = ?"), order, id) > 0;
    });
}

void subDBUntickReference(qint32 id) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBUntickReferenceError"), [&] {
        dbdetail::requireOpen(rsRecharges);
        sqlite::Transaction transaction(dbMain);
        const QVariant order = dbMain.scalar(QStringLiteral("SELECT usage_order FROM recharges WHERE id = ?"), id);
        if (!order.isValid()) return;
        // The row is cleared first, so the close-up below cannot match it. Example: unticking
        // reference 2 of 4 leaves this row at 0 and turns 3 and 4 into 2 and 3.
        dbMain.run(QStringLiteral("UPDATE recharges SET usage_order = 0 WHERE id = ?"), id);
        const qint16 n = static_cast<qint16>(order.toInt());
        if (n > 0)
            dbMain.run(QStringLiteral("UPDATE recharges SET usage_order = usage_order - 1 "
                                      "WHERE type_postpaid_ss <> 0 AND usage_order > ?"),
                       n);
        transaction.commit();
    });
}

void subDBMoveReference(qint32 movedId, qint32 otherId, qint16 step) {
    guardRaise(QStringLiteral("modFunctionsDB.subDBMoveReferenceError"), [&] {
        dbdetail::requireOpen(rsRecharges);
        sqlite::Transaction transaction(dbMain);
        const QString move = QStringLiteral("UPDATE recharges SET usage_order = usage_order + ? WHERE id = ?");
        // Both rows move by the same statement with opposite steps. Example: moved at 3, other at
        // 2, step -1 gives moved 2 and other 3. The two updates commit together, so no committed
        // state has two rows at one number.
        dbMain.run(move, step, movedId);
        dbMain.run(move, static_cast<qint16>(-step), otherId);
        transaction.commit();
    });
}

}  // namespace modFunctionsDB
