/*
 * Keeps, per workstation session, the time credit counted for it and the sales handed to it but
 * not yet taken in, in session_counts, session_sales and session_adapters, which ensureTables
 * makes or completes. read accepts a stored count only after checking each figure and each pending
 * sale against the account, marking the whole count damaged otherwise; start, update, markEnded
 * and the sale calls write it. The other calls tie the counts to the journals, drop rows of
 * sessions or incomes that are gone, and take over counts an earlier version kept in a registry
 * value.
 */
#include "database/session_counts.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "database/db_main.h"
#include "database/sessions_over.h"
#include "platform/registry_store.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace sessioncounts {

namespace {

// A figure as the tables hold it: a number (an edited row may hold text, or
// nothing).
std::optional<double> figure(const QVariant& v) {
    // Only REAL and INTEGER storage count as a figure; text, NULL or a non-finite value gives
    // none, which the checks below treat as damage.
    const int type = v.typeId();
    if (type != QMetaType::Double && type != QMetaType::LongLong) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// A time credit a workstation could count: 0 to kMostCredit.
bool isCredit(const std::optional<double>& v) { return v && *v >= 0 && *v <= kMostCredit; }

// A moment of the calendar, not after now.
bool isMoment(const std::optional<double>& v, double now) {
    // A moment may lie up to kCreditTolerance past now and still pass.
    return v && *v >= -657434.0 && *v <= now + kCreditTolerance;
}

}  // namespace

// Creates the tables when missing, then adds any column an older table lacks, with the same types
// as the CREATE statements, so an upgraded table ends like a new one.
void ensureTables() {
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS session_counts (session_id INTEGER PRIMARY KEY, count REAL NOT NULL, "
        "counted_at REAL NOT NULL, ended INTEGER NOT NULL DEFAULT 0, uncounted REAL NOT NULL DEFAULT 0, "
        "still_since REAL, link INTEGER NOT NULL DEFAULT 1, still_total REAL NOT NULL DEFAULT 0, "
        "used_total REAL NOT NULL DEFAULT 0, still_seen REAL)"));
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS session_sales (ID INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER NOT NULL, "
        "income_id INTEGER, time_sold REAL NOT NULL, link INTEGER NOT NULL DEFAULT 1, "
        "taken_in INTEGER NOT NULL DEFAULT 0, anchor_at REAL, anchor_used REAL NOT NULL DEFAULT 0, "
        "anchor_still REAL NOT NULL DEFAULT 0, address TEXT)"));
    // The tables of the version before still time, links and sales read again.
    const QString real = QStringLiteral("REAL NOT NULL DEFAULT 0"), one = QStringLiteral("INTEGER NOT NULL DEFAULT 1");
    dbdetail::addColumnIfMissing(QStringLiteral("session_counts"), QStringLiteral("uncounted"), real);
    dbdetail::addColumnIfMissing(QStringLiteral("session_counts"), QStringLiteral("still_since"), QStringLiteral("REAL"));
    dbdetail::addColumnIfMissing(QStringLiteral("session_counts"), QStringLiteral("link"), one);
    dbdetail::addColumnIfMissing(QStringLiteral("session_counts"), QStringLiteral("still_total"), real);
    dbdetail::addColumnIfMissing(QStringLiteral("session_counts"), QStringLiteral("used_total"), real);
    dbdetail::addColumnIfMissing(QStringLiteral("session_counts"), QStringLiteral("still_seen"), QStringLiteral("REAL"));
    dbdetail::addColumnIfMissing(QStringLiteral("session_sales"), QStringLiteral("link"), one);
    dbdetail::addColumnIfMissing(QStringLiteral("session_sales"), QStringLiteral("taken_in"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    dbdetail::addColumnIfMissing(QStringLiteral("session_sales"), QStringLiteral("anchor_at"), QStringLiteral("REAL"));
    dbdetail::addColumnIfMissing(QStringLiteral("session_sales"), QStringLiteral("anchor_used"), real);
    dbdetail::addColumnIfMissing(QStringLiteral("session_sales"), QStringLiteral("anchor_still"), real);
    dbdetail::addColumnIfMissing(QStringLiteral("session_sales"), QStringLiteral("address"), QStringLiteral("TEXT"));
    dbMain.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS session_sales_session ON session_sales (session_id)"));
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS session_adapters (session_id INTEGER PRIMARY KEY, adapter TEXT NOT NULL)"));
    dbMain.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS session_sales_income ON session_sales (income_id)"));
    sessionsover::ensureTable();
}

// Returns nothing when the session has no count row. A damaged count still reports countedAt when
// that moment is valid, but its stored figures keep Stored's defaults.
std::optional<Read> read(qint32 session, const Account& account, double now) {
    auto s = dbMain.cached(QStringLiteral("SELECT count, counted_at, ended, uncounted, still_since, link, still_total, "
                                          "used_total, still_seen FROM session_counts WHERE session_id = ?"));
    s->bindAll(session);
    if (!s->next()) return std::nullopt;
    Read r;
    Stored& st = r.stored;
    const auto count = figure(s->value(0)), at = figure(s->value(1)), uncounted = figure(s->value(3));
    const auto still = figure(s->value(4)), link = figure(s->value(5)), stillTotal = figure(s->value(6));
    const auto usedTotal = figure(s->value(7)), seen = figure(s->value(8));
    const qint64 ended = s->int64(2);
    if (isMoment(at, now)) r.countedAt = *at;
    // The ended column holds 1 for ended and 2 for booked; any other value reads as not ended.
    st.end = ended == 1 ? End::Ended : ended == 2 ? End::Booked : End::None;
    // stillTotal and uncounted are compared only after both passed isCredit, so both hold values;
    // still time may fall short of uncounted by at most kCreditTolerance.
    r.damaged = !isCredit(count) || !isMoment(at, now) || !isCredit(uncounted) || !isCredit(stillTotal) ||
                !isCredit(usedTotal) || *stillTotal < *uncounted - kCreditTolerance ||
                (!s->isNull(4) && !isMoment(still, now)) || (!s->isNull(8) && !isMoment(seen, now)) || !link ||
                *link < 1 || *link > 1e9;
    if (!r.damaged) {
        st.count = *count;
        st.countedAt = *at;
        st.uncounted = *uncounted;
        st.stillTotal = *stillTotal;
        st.usedTotal = *usedTotal;
        if (!s->isNull(4)) st.stillSince = *still;
        // still_seen is taken only when still_since is present as well.
        if (!s->isNull(4) && !s->isNull(8)) st.stillSeen = *seen;
        st.link = static_cast<qint32>(*link);
    }
    // Releases the cached statement before the sales query runs.
    s->reset();
    auto sales = dbMain.cached(QStringLiteral(
        "SELECT s.ID, s.income_id, s.time_sold, s.link, i.Type, i.card_id, i.client_login, s.anchor_at, s.anchor_used, "
        "s.anchor_still FROM session_sales s LEFT JOIN journ_income i ON i.ID = s.income_id "
        "WHERE s.session_id = ? AND s.taken_in = 0 ORDER BY s.ID"));
    sales->bindAll(session);
    while (sales->next()) {
        const qint64 row = sales->int64(0);
        const auto time = figure(sales->value(2)), saleLink = figure(sales->value(3));
        bool ours = sales->isNull(1);  // taken over from the hive: no income row to tell
        // A sale naming an income is ours only if that income is of the account's kind and names
        // the same card (type 2) or login (type 4, compared without case); an income row that is
        // gone leaves Type NULL and the sale bad.
        if (!ours && !sales->isNull(4)) {
            const qint64 type = sales->int64(4);
            ours = account.type == 2 ? type == 2 && sales->int64(5) == account.card
                                     : account.type == 4 && type == 4 &&
                                           sales->text(6).compare(account.login, Qt::CaseInsensitive) == 0;
        }
        // A sale without an anchor (taken over from the hive) is read again
        // from the count as stored.
        const bool anchored = !sales->isNull(7);
        const auto anchorAt = anchored ? figure(sales->value(7)) : std::optional<double>(st.countedAt);
        const auto anchorUsed = anchored ? figure(sales->value(8)) : std::optional<double>(st.usedTotal);
        const auto anchorStill =
            anchored ? figure(sales->value(9)) : std::optional<double>(st.stillTotal - st.uncounted);
        // A sale's link may not exceed the count's: with stored link 3, a sale of link 4 is bad.
        // Bad rows are listed for the caller and kept out of pending.
        if (!ours || !isCredit(time) || !saleLink || *saleLink < 1 || *saleLink > st.link || !isMoment(anchorAt, now) ||
            !isCredit(anchorUsed) || !isCredit(anchorStill)) {
            r.badSales << row;
            continue;
        }
        st.pending << clsSessionCount::Sale{row,        sales->isNull(1) ? 0 : sales->int32(1),
                                            *time,      static_cast<qint32>(*saleLink),
                                            *anchorAt,  *anchorUsed,
                                            *anchorStill};
    }
    // A sale that is none makes the whole count untrustworthy: the account
    // as it stands holds every sale, and the session counts from it.
    if (!r.badSales.isEmpty()) r.damaged = true;
    return r;
}

// Maps the end code of sessionsover the same way read maps the ended column; nothing when no end
// is known for the session.
std::optional<End> endOf(qint32 session) {
    const auto end = sessionsover::endOf(session);
    if (!end) return std::nullopt;
    return *end == 1 ? End::Ended : *end == 2 ? End::Booked : End::None;
}

// Starting afresh drops every sale of the session, and INSERT OR REPLACE writes a whole new row,
// so ended returns to 0 and still_seen is left NULL.
void start(qint32 session, const clsSessionCount& c) {
    dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE session_id = ?"), session);
    dbMain.run(QStringLiteral("INSERT OR REPLACE INTO session_counts (session_id, count, counted_at, ended, uncounted, "
                              "still_since, link, still_total, used_total) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?)"),
               session, c.Count, c.CountedAt, c.Uncounted, c.StillSince, c.Link, c.StillTotal, c.UsedTotal);
}

// A count from a credit and a moment alone; the other figures are those of a default
// clsSessionCount.
void start(qint32 session, double count, double countedAt) {
    clsSessionCount c;
    c.Count = count;
    c.CountedAt = countedAt;
    start(session, c);
}

// still_seen is stamped with now while a still period is open and cleared otherwise; then the
// sales the count took in are marked and those it dropped are deleted.
void update(qint32 session, const clsSessionCount& c, double now) {
    dbMain.run(QStringLiteral("UPDATE session_counts SET count = ?, counted_at = ?, uncounted = ?, still_since = ?, "
                              "link = ?, still_total = ?, used_total = ?, still_seen = ? WHERE session_id = ?"),
               c.Count, c.CountedAt, c.Uncounted, c.StillSince, c.Link, c.StillTotal, c.UsedTotal,
               c.StillSince ? std::optional<double>(now) : std::nullopt, session);
    for (const qint64 id : c.TakenIn) dbMain.run(QStringLiteral("UPDATE session_sales SET taken_in = 1 WHERE ID = ?"), id);
    dropSales(c.Dropped);
}

void stampStill(qint32 session, double now) {
    dbMain.run(QStringLiteral("UPDATE session_counts SET still_seen = ? WHERE session_id = ?"), now, session);
}

// An income of 0 is stored as NULL, so read treats the sale as having no income row to check.
// Returns the new row's ID.
qint64 addPending(qint32 session, const clsSessionCount::Sale& sale) {
    dbMain.run(QStringLiteral("INSERT INTO session_sales (session_id, income_id, time_sold, link, anchor_at, anchor_used, "
                              "anchor_still) VALUES (?, NULLIF(?, 0), ?, ?, ?, ?, ?)"),
               session, sale.Income, sale.Time, sale.Link, sale.AnchorAt, sale.AnchorUsed, sale.AnchorStill);
    return dbMain.lastInsertId();
}

void handedAt(qint64 row, const QString& address) {
    // An empty address is stored as NULL.
    dbMain.run(QStringLiteral("UPDATE session_sales SET address = NULLIF(?, '') WHERE ID = ?"), address, row);
}

void dropSales(const QList<qint64>& rows) {
    for (const qint64 id : rows) dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE ID = ?"), id);
}

// Pending sales go first; when the session has no count row the UPDATE changes nothing, and a row
// with a zero count stamped now is inserted to carry the end.
void markEnded(qint32 session, End how) {
    dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE session_id = ?"), session);
    if (dbMain.run(QStringLiteral("UPDATE session_counts SET ended = ? WHERE session_id = ?"), static_cast<int>(how), session) == 0)
        dbMain.run(QStringLiteral("INSERT INTO session_counts (session_id, count, counted_at, ended) VALUES (?, 0, ?, ?)"),
                   session, appclock::nowDay(), static_cast<int>(how));
}

void forgetSale(qint32 income) {
    // Pending, it may be in its workstation's count: it stays, naming no
    // sale, so that what the workstation plays of it is read and booked.
    dbMain.run(QStringLiteral("UPDATE session_sales SET income_id = NULL WHERE income_id = ? AND taken_in = 0"), income);
    // Runs second: the first statement has already unlinked the pending rows, so only taken-in
    // rows of the income are deleted.
    dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE income_id = ?"), income);
}

// Sums the time of the account's incomes stamped after since that are not already sales of this
// session; a NULL sum, or a negative or non-finite total, gives 0.
double soldSince(const Account& account, qint32 session, double since) {
    const QString handed = QStringLiteral(
        " AND date_stamp > ? AND NOT EXISTS (SELECT 1 FROM session_sales s WHERE s.income_id = journ_income.ID AND "
        "s.session_id = ?)");
    const QVariant sold =
        account.type == 2
            ? dbMain.scalar(QStringLiteral("SELECT SUM(Time) FROM journ_income WHERE Type = 2 AND card_id = ?") + handed,
                            account.card, since, session)
            : dbMain.scalar(QStringLiteral("SELECT SUM(Time) FROM journ_income WHERE Type = 4 AND "
                                           "client_login = ? COLLATE NOCASE") +
                                handed,
                            account.login, since, session);
    const double v = sold.toDouble();
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

// The first session, by sale order, holding a sale of this income that is neither ended nor gone;
// 0 when there is none, as an empty result converts to 0.
qint32 handedTo(qint32 income) {
    return dbMain
        .scalar(QStringLiteral("SELECT s.session_id FROM session_sales s JOIN journ_sessions j ON j.ID = s.session_id "
                               "WHERE s.income_id = ? AND ") +
                    sessionsover::endOf(QStringLiteral("j")) +
                    QStringLiteral(" = 0 AND NOT ") + sessionsover::goneOn(QStringLiteral("j")) +
                    QStringLiteral(" ORDER BY s.ID LIMIT 1"),
                income)
        .toInt();
}

void dropOrphans() {
    // All deletions commit together; counts go before sales, so sales whose count was just removed
    // fall in the same pass.
    sqlite::Transaction tr(dbMain);
    dbMain.run(QStringLiteral(
        "DELETE FROM session_counts WHERE session_id NOT IN (SELECT ID FROM journ_sessions)"));
    dbMain.run(QStringLiteral(
        "DELETE FROM session_adapters WHERE session_id NOT IN (SELECT ID FROM journ_sessions)"));
    dbMain.run(QStringLiteral("DELETE FROM session_sales WHERE session_id NOT IN (SELECT session_id FROM session_counts) "
                              "OR (income_id IS NOT NULL AND income_id NOT IN (SELECT ID FROM journ_income))"));
    sessionsover::dropPurged();
    tr.commit();
}

int startCountsOfResumableSessions() {
    // The latest row of each computer is the session its workstation would
    // resume; an earlier one it has left for a later session.
    const sqlite::QueryResult rows = dbMain.query(QStringLiteral(
        "SELECT j.ID, j.type, j.card_id, j.client_login FROM journ_sessions j WHERE j.type IN (2, 4) AND "
        "j.ID NOT IN (SELECT session_id FROM session_counts) AND ") +
        sessionsover::mayBeResumed(QStringLiteral("j")));
    int started = 0;
    // The query runs before the transaction; the counts of every session found are then written in
    // one commit.
    sqlite::Transaction tr(dbMain);
    for (int r = 0; r < rows.count(); ++r) {
        const bool card = rows.value(r, 1).toInt() == 2;
        const QVariant credit =
            card ? dbMain.scalar(QStringLiteral("SELECT COALESCE(time_credit, 0) FROM cards WHERE ID = ?"), rows.value(r, 2))
                 : dbMain.scalar(QStringLiteral("SELECT COALESCE(time_credit, 0) FROM clients WHERE login = ?"),
                                 rows.value(r, 3));
        if (!credit.isValid()) continue;  // its account is gone: nothing to book
        // The account's present credit, held within 0 to kMostCredit, becomes the count, stamped
        // now.
        start(rows.value(r, 0).toInt(), std::clamp(credit.toDouble(), 0.0, kMostCredit), appclock::nowDay());
        ++started;
    }
    tr.commit();
    return started;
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
    bool damaged = false;
    int badSales = 0;  // left out: not a time an account can hold
};

// Each session: ID, kind, card, start, credit, login (percent-encoded), the
// number of sales and each sale, joined by "#". A damaged text gives what
// it holds up to the damage.
QList<Kept> parse(const QString& text) {
    QList<Kept> all;
    const QStringList f = text.split(u'#');
    // Each session needs its seven fields; the loop stops at the first one short of them.
    for (qsizetype i = 0; i + 7 <= f.size();) {
        Kept k;
        bool whole[4] = {};
        k.session = f.at(i).toInt(&whole[0]);
        k.type = f.at(i + 1).toShort(&whole[1]);
        k.card = f.at(i + 2).toInt(&whole[2]);
        const int sales = f.at(i + 6).toInt(&whole[3]);
        const auto start = number(f.at(i + 3));
        // An unreadable field, or a sale count below 1 or beyond the fields left, stops the parse
        // and keeps the sessions read so far. E.g. 12#2#5#45000.5###2#10#20 gives session 12, type
        // 2, card 5, no credit, an empty login and sales 10 and 20.
        if (!whole[0] || !whole[1] || !whole[2] || !whole[3] || !start || sales < 1 || sales > f.size() - i - 7) break;
        k.start = *start;
        // An empty field gives no credit, the case of a session held when that program stopped;
        // only a non-empty field that is unreadable or out of range is damage.
        k.credit = number(f.at(i + 4));
        // A credit no account can hold is damage: the session is counted
        // from its account as it stands.
        k.damaged = !f.at(i + 4).isEmpty() && (!k.credit || *k.credit < 0 || *k.credit > kMostCredit);
        k.login = QUrl::fromPercentEncoding(f.at(i + 5).toLatin1());
        i += 7;
        // A sale outside the range, zero included, is counted as bad rather than stopping the
        // parse.
        for (int n = sales; n > 0; --n, ++i) {
            const auto t = number(f.at(i));
            if (t && *t > 0 && *t <= kMostCredit) k.sales << *t;
            else ++k.badSales;
        }
        all << k;
    }
    return all;
}

// The row is the session the hive named, and still has no count of its own.
bool stillTheSession(const Kept& k) {
    // The session must exist, have no count yet and not be ended, and match the kept type and
    // start exactly, then the card for type 2 or the login (without case) for type 4; any other
    // type fails.
    const auto r = dbMain.query(QStringLiteral("SELECT j.type, j.card_id, j.client_login, j.date_start FROM journ_sessions j "
                                               "WHERE j.ID = ? AND j.ID NOT IN (SELECT session_id FROM session_counts) AND ") +
                                    sessionsover::endOf(QStringLiteral("j")) + QStringLiteral(" = 0"),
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
    // A card holding 50 with 30 sold gives 20; a holding below the sold time gives 0, and a
    // missing account gives nothing.
    return std::max(0.0, held.toDouble() - sold);
}

}  // namespace

void takeOverHiveCounts() {
    const QString app = resources::registryName();
    const QString text = modINIFileFunctions::GetRegSettings(app, kSection, kValue, QString()).toString();
    // With no kept value there is nothing to take or to delete.
    if (text.isEmpty()) return;
    {
        // Every session taken over commits at once; a session given a count here fails
        // stillTheSession on a later run, so it is never taken twice.
        sqlite::Transaction tr(dbMain);
        for (Kept k : parse(text)) {
            if (!stillTheSession(k)) continue;
            // A figure no account can hold, the count's or a sale's: nothing
            // of it is taken, and the session counts from its account as it
            // stands, with every session from before the counts.
            if (k.damaged || k.badSales > 0) {
                modGlobalFunctions::subWriteLog(
                    QStringLiteral("sessioncounts.takeOverHiveCounts: the count kept for session %1 holds %2; it is not "
                                   "taken, and the session is counted from its account as it stands")
                        .arg(k.session)
                        .arg(k.damaged ? QStringLiteral("a credit no account can hold")
                                       : QStringLiteral("%1 sale(s) of a time no account can hold").arg(k.badSales)));
                continue;
            }
            if (k.sales.isEmpty()) continue;  // counted from its account with every session from before the counts
            double sold = 0;
            for (const double t : k.sales) sold += t;
            // A kept credit is used as it stood; without one, the account's credit less the kept
            // sales is used, and a missing account skips the session.
            const auto count = k.credit ? k.credit : creditBooked(k, sold);
            if (!count) continue;
            start(k.session, std::min(*count, kMostCredit), appclock::nowDay());
            // Without an anchor: read again from the count as taken over.
            for (const double t : k.sales)
                dbMain.run(QStringLiteral("INSERT INTO session_sales (session_id, time_sold) VALUES (?, ?)"), k.session, t);
        }
        tr.commit();
    }
    // Removed only after the commit; a failure to remove it is raised as an error.
    if (!platform::RegistryStore::forApp(app).deleteValue(platform::RegRoot::LocalMachine, kSection, kValue))
        throw AppError(kRaisedErrorNumber, QStringLiteral("The setting \"%1\" \"%2\" could not be removed").arg(kSection, kValue),
                       QStringLiteral("sessioncounts.takeOverHiveCounts"));
}

// An empty adapter only clears the session's row, and only when replacing; otherwise IGNORE keeps
// the first adapter noted for a session and REPLACE the last.
void noteAdapter(qint32 session, const QString& adapter, bool replace) {
    if (adapter.isEmpty()) {
        if (replace) dbMain.run(QStringLiteral("DELETE FROM session_adapters WHERE session_id = ?"), session);
        return;
    }
    dbMain.run(QStringLiteral("INSERT OR %1 INTO session_adapters (session_id, adapter) VALUES (?, ?)")
                   .arg(replace ? QStringLiteral("REPLACE") : QStringLiteral("IGNORE")),
               session, adapter);
}

std::optional<QString> adapterOf(qint32 session) {
    const QVariant v = dbMain.scalar(QStringLiteral("SELECT adapter FROM session_adapters WHERE session_id = ?"), session);
    // No row and a NULL adapter both give nothing.
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toString();
}

}  // namespace sessioncounts
