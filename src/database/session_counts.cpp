#include "database/session_counts.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "database/db_main.h"
#include "platform/registry_store.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace sessioncounts {

void ensureTables() {
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS session_counts (session_id INTEGER PRIMARY KEY, count REAL NOT NULL, "
        "counted_at REAL NOT NULL, ended INTEGER NOT NULL DEFAULT 0)"));
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS session_sales (ID INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER NOT NULL, "
        "income_id INTEGER, time_sold REAL NOT NULL)"));
    dbMain.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS session_sales_session ON session_sales (session_id)"));
}

std::optional<Stored> read(qint32 session) {
    auto s = dbMain.cached(QStringLiteral("SELECT count, counted_at, ended FROM session_counts WHERE session_id = ?"));
    s->bindAll(session);
    if (!s->next()) return std::nullopt;
    Stored stored{s->real(0), s->real(1), static_cast<End>(s->int32(2)), {}};
    s->reset();
    auto sales = dbMain.cached(
        QStringLiteral("SELECT ID, COALESCE(income_id, 0), time_sold FROM session_sales WHERE session_id = ? ORDER BY ID"));
    sales->bindAll(session);
    while (sales->next()) stored.pending << clsSessionCount::Sale{sales->int64(0), sales->int32(1), sales->real(2)};
    return stored;
}

void start(qint32 session, double count, double countedAt) {
    dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE session_id = ?"), session);
    dbMain.run(QStringLiteral("INSERT OR REPLACE INTO session_counts (session_id, count, counted_at, ended) VALUES (?, ?, ?, 0)"),
               session, count, countedAt);
}

void update(qint32 session, double count, double countedAt, const QList<qint64>& takenIn) {
    dbMain.run(QStringLiteral("UPDATE session_counts SET count = ?, counted_at = ? WHERE session_id = ?"), count, countedAt,
               session);
    for (const qint64 id : takenIn) dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE ID = ?"), id);
}

qint64 addPending(qint32 session, qint32 income, double time) {
    dbMain.run(QStringLiteral("INSERT INTO session_sales (session_id, income_id, time_sold) VALUES (?, NULLIF(?, 0), ?)"),
               session, income, time);
    return dbMain.lastInsertId();
}

void markEnded(qint32 session, End how) {
    dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE session_id = ?"), session);
    if (dbMain.run(QStringLiteral("UPDATE session_counts SET ended = ? WHERE session_id = ?"), static_cast<int>(how), session) == 0)
        dbMain.run(QStringLiteral("INSERT INTO session_counts (session_id, count, counted_at, ended) VALUES (?, 0, ?, ?)"),
                   session, appclock::nowDay(), static_cast<int>(how));
}

void reopen(qint32 session) { dbMain.run(QStringLiteral("UPDATE session_counts SET ended = 0 WHERE session_id = ?"), session); }

void forgetSale(qint32 income) { dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE income_id = ?"), income); }

void dropOrphans() {
    sqlite::Transaction tr(dbMain);
    dbMain.run(QStringLiteral(
        "DELETE FROM session_counts WHERE session_id NOT IN (SELECT ID FROM journ_sessions)"));
    dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE session_id NOT IN (SELECT session_id FROM session_counts) "
                              "OR (income_id IS NOT NULL AND income_id NOT IN (SELECT ID FROM journ_income))"));
    tr.commit();
}

// ------------------------------------------------------------ the hive of an earlier version

namespace {

const QString kSection = QStringLiteral("Sessions");
const QString kValue = QStringLiteral("Time sold not taken in");

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct Kept {
    qint32 session = 0;
    qint16 type = 0;
    qint32 card = 0;
    double start = 0;
    std::optional<double> credit;  // none: the session was held when that program stopped
    QString login;
    QList<double> sales;
};

// Each session: ID, kind, card, start, credit, login (percent-encoded), the
// number of sales and each sale, joined by "#". A damaged text gives what
// it holds up to the damage.
QList<Kept> parse(const QString& text) {
    QList<Kept> all;
    const QStringList f = text.split(u'#');
    for (qsizetype i = 0; i + 7 <= f.size();) {
        Kept k;
        bool whole[4] = {};
        k.session = f.at(i).toInt(&whole[0]);
        k.type = f.at(i + 1).toShort(&whole[1]);
        k.card = f.at(i + 2).toInt(&whole[2]);
        const int sales = f.at(i + 6).toInt(&whole[3]);
        const auto start = number(f.at(i + 3));
        if (!whole[0] || !whole[1] || !whole[2] || !whole[3] || !start || sales < 1 || sales > f.size() - i - 7) break;
        k.start = *start;
        k.credit = number(f.at(i + 4));
        if (!f.at(i + 4).isEmpty() && (!k.credit || *k.credit < 0)) break;
        k.login = QUrl::fromPercentEncoding(f.at(i + 5).toLatin1());
        i += 7;
        for (int n = sales; n > 0; --n, ++i)
            if (const auto t = number(f.at(i)); t && *t > 0) k.sales << *t;
        if (!k.sales.isEmpty()) all << k;
    }
    return all;
}

// The row is the session the hive named, and still has no count of its own.
bool stillTheSession(const Kept& k) {
    const auto r = dbMain.query(QStringLiteral("SELECT type, card_id, client_login, date_start FROM journ_sessions "
                                               "WHERE ID = ? AND ID NOT IN (SELECT session_id FROM session_counts)"),
                                k.session);
    if (r.count() != 1 || r.value(0, 0).toInt() != k.type || r.value(0, 3).toDouble() != k.start) return false;
    if (k.type == 2) return r.value(0, 1).toInt() == k.card;
    return k.type == 4 && r.value(0, 2).toString().compare(k.login, Qt::CaseInsensitive) == 0;
}

// What the account holds less the time sold: the credit its last pass
// booked for a session held when that program stopped.
std::optional<double> creditBooked(const Kept& k, double sold) {
    const QVariant held =
        k.type == 2 ? dbMain.scalar(QStringLiteral("SELECT COALESCE(time_credit, 0) FROM cards WHERE ID = ?"), k.card)
                    : dbMain.scalar(QStringLiteral("SELECT COALESCE(time_credit, 0) FROM clients WHERE login = ?"), k.login);
    if (!held.isValid()) return std::nullopt;
    return std::max(0.0, held.toDouble() - sold);
}

}  // namespace

void takeOverHiveCounts() {
    const QString app = resources::registryName();
    const QString text = modINIFileFunctions::GetRegSettings(app, kSection, kValue, QString()).toString();
    if (text.isEmpty()) return;
    {
        sqlite::Transaction tr(dbMain);
        for (const Kept& k : parse(text)) {
            if (!stillTheSession(k)) continue;
            double sold = 0;
            for (const double t : k.sales) sold += t;
            const auto count = k.credit ? k.credit : creditBooked(k, sold);
            if (!count) continue;
            start(k.session, *count, appclock::nowDay());
            for (const double t : k.sales) addPending(k.session, 0, t);
        }
        tr.commit();
    }
    if (!platform::RegistryStore::forApp(app).deleteValue(platform::RegRoot::LocalMachine, kSection, kValue))
        throw AppError(kRaisedErrorNumber, QStringLiteral("The setting \"%1\" \"%2\" could not be removed").arg(kSection, kValue),
                       QStringLiteral("sessioncounts.takeOverHiveCounts"));
}

}  // namespace sessioncounts
