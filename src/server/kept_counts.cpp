#include "server/kept_counts.h"

#include "core/app_error.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/session_engine.h"
#include "server/session_support.h"

#include <QLocale>
#include <QMap>
#include <QUrl>
#include <algorithm>

namespace keptcounts {

namespace {

const QString kSection = QStringLiteral("Sessions");
const QString kValue = QStringLiteral("Time sold not taken in");

QMap<qint32, Counted>& kept() {
    static QMap<qint32, Counted> counts;
    return counts;
}
bool& loaded() {
    static bool done = false;
    return done;
}
QString& lastSaved() {
    static QString text;
    return text;
}

// Exact: a session is told from another one by its start.
QString exact(double v) { return QString::number(v, 'g', 17); }
std::optional<double> number(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// One session: ID, kind, card, start, credit (empty when not known),
// login (percent-encoded, so that it holds no "#"), the number of sales and
// each sale.
void append(QStringList& parts, const Counted& c) {
    parts << QString::number(c.session.id) << QString::number(c.session.type) << QString::number(c.session.card)
          << exact(c.session.start) << (c.credit ? exact(*c.credit) : QString())
          << QString::fromLatin1(QUrl::toPercentEncoding(c.session.login)) << QString::number(c.notTakenIn.size());
    for (const double t : c.notTakenIn) parts << exact(t);
}

// What the hive holds; a damaged text gives what it holds up to the damage.
QList<Counted> parse(const QString& text) {
    QList<Counted> all;
    const QStringList f = text.split(u'#');
    for (qsizetype i = 0; i + 7 <= f.size();) {
        Counted c;
        bool whole[4] = {};
        c.session.id = f.at(i).toInt(&whole[0]);
        c.session.type = f.at(i + 1).toShort(&whole[1]);
        c.session.card = f.at(i + 2).toInt(&whole[2]);
        const int sales = f.at(i + 6).toInt(&whole[3]);
        const auto start = number(f.at(i + 3));
        if (!whole[0] || !whole[1] || !whole[2] || !whole[3] || !start || sales < 1 || sales > f.size() - i - 7) break;
        c.session.start = *start;
        // Empty while the session was held; a credit is never below none,
        // and one that is would be booked on top of the workstation's count.
        c.credit = number(f.at(i + 4));
        if (!f.at(i + 4).isEmpty() && (!c.credit || *c.credit < 0)) break;
        c.session.login = QUrl::fromPercentEncoding(f.at(i + 5).toLatin1());
        i += 7;
        for (int n = sales; n > 0; --n, ++i) {
            const auto t = number(f.at(i));
            if (t && *t > 0) c.notTakenIn << *t;
        }
        if (!c.notTakenIn.isEmpty()) all << c;
    }
    return all;
}

bool sameSession(const booking::ResumedRow& a, const booking::ResumedRow& b) {
    return a.type == b.type && a.start == b.start &&
           (a.type == 2 ? a.card == b.card : a.login.compare(b.login, Qt::CaseInsensitive) == 0);
}

// A kept count whose journal row is gone, or is another session (a database
// restored or made anew since), is none.
bool rowIsOf(const Counted& c) {
    auto s = dbMain.cached(
        QStringLiteral("SELECT type, card_id, client_login, date_start FROM journ_sessions WHERE ID = ?"));
    s->bindAll(c.session.id);
    if (!s->next()) return false;
    booking::ResumedRow row;
    row.type = static_cast<qint16>(s->int32(0));
    row.card = s->int32(1);
    row.login = s->text(2);
    row.start = s->real(3);
    s->reset();
    return sameSession(c.session, row);
}

std::optional<double> creditBooked(const Counted& c) {
    const auto account = c.session.type == 2 ? sessionsupport::readCard(c.session.card)
                                             : sessionsupport::readClient(c.session.login);
    if (!account) return std::nullopt;
    double sold = 0;
    for (const double t : c.notTakenIn) sold += t;
    return std::max(0.0, account->timeCredit - sold);
}

// The newest sessions only: the oldest go first.
void keepTheNewest(QMap<qint32, Counted>& all) {
    while (all.size() > booking::kKeptCounts) all.erase(all.begin());
}

QMap<qint32, Counted>& counts() {
    if (!loaded() && blnDBOpen) {
        loaded() = true;
        guardLog(QStringLiteral("keptcounts.loadError"), [] {
            lastSaved() = modINIFileFunctions::GetRegSettings(resources::registryName(), kSection, kValue, QString())
                              .toString();
            for (Counted c : parse(lastSaved())) {
                if (!rowIsOf(c)) continue;
                // Kept while the session was held: nothing has changed the
                // account since the last pass booked the credit accepted
                // plus the time sold, so that credit is known now (a sale
                // once the program runs again adds to what it holds).
                if (!c.credit) c.credit = creditBooked(c);
                kept().insert(c.session.id, c);
            }
            // A hive edited by hand may hold more than a program keeps.
            keepTheNewest(kept());
        });
    }
    return kept();
}

}  // namespace

const Counted* find(const booking::ResumedRow& row) {
    const auto at = counts().constFind(row.id);
    if (at == counts().cend()) return nullptr;
    return sameSession(at->session, row) ? &*at : nullptr;
}

void keep(Counted counted) {
    auto& all = counts();
    all.insert(counted.session.id, std::move(counted));
    keepTheNewest(all);
    save();
}

void forget(qint32 sessionId) {
    if (counts().remove(sessionId)) save();
}

void load() {
    counts();
    save();  // what no longer names its session goes
}

void forgetAll() {
    kept().clear();
    loaded() = false;
    lastSaved().clear();
}

void save() {
    const QMap<qint32, Counted>& all = counts();
    if (!loaded()) return;  // no database yet: what the hive holds is not read, and stays
    QMap<qint32, Counted> sold;
    for (const Counted& c : all)
        if (!c.notTakenIn.isEmpty()) sold.insert(c.session.id, c);
    // A session held now: its credit is the one the passes book.
    for (const auto& e : colWorkstations) {
        const clsWorkstation& w = *e.item;
        if (sessionengine::holdsSession(w) && (w.SessionType == 2 || w.SessionType == 4) && !w.SoldNotTakenIn.isEmpty())
            sold.insert(w.SessionID, {booking::sessionOf(w), std::nullopt, w.SoldNotTakenIn});
    }
    QStringList parts;
    for (const Counted& c : sold) append(parts, c);
    const QString text = parts.join(u'#');
    if (text == lastSaved()) return;
    guardLog(QStringLiteral("keptcounts.saveError"), [&] {
        regsettings::setSoon(resources::registryName(), kSection, kValue, text);
        lastSaved() = text;
    });
}

}  // namespace keptcounts
