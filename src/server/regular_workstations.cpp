#include "server/regular_workstations.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/workstation.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace regulars {
namespace {
const QString kSection = QStringLiteral("Workstations");
const QString kValue = QStringLiteral("Regular Workstations");

struct Entry {
    double since = 0;
    double last = 0;
};

// Read from the settings at the first use after a start (or forget()).
std::optional<QHash<QByteArray, Entry>>& held() {
    static std::optional<QHash<QByteArray, Entry>> entries;
    return entries;
}

// The stored form: "digest*since*last" for each, joined with "#". An entry
// that cannot be read is left out, and no more than kMostKept are read.
QHash<QByteArray, Entry>& entries() {
    auto& h = held();
    if (h) return *h;
    h.emplace();
    const QString text = modINIFileFunctions::GetRegSettings(resources::registryName(), kSection, kValue, QString())
                             .toString();
    for (const QString& item : text.split(u'#', Qt::SkipEmptyParts)) {
        if (h->size() >= kMostKept) break;
        const QStringList f = item.split(u'*');
        if (f.size() != 3 || f.at(0).size() != 16) continue;
        Entry e{modGlobalFunctions::funStrToDbl(f.at(1)), modGlobalFunctions::funStrToDbl(f.at(2))};
        if (e.since > 0) h->insert(f.at(0).toLatin1(), e);
    }
    return *h;
}

void save() {
    QStringList items;
    for (auto it = entries().constBegin(); it != entries().constEnd(); ++it)
        items << QString::fromLatin1(it.key()) + u'*' + modGlobalFunctions::funDblToStr(it->since) + u'*' +
                     modGlobalFunctions::funDblToStr(it->last);
    items.sort();
    // At once, not with the next batch of settings: a session opens seldom,
    // and a regular noted must not be lost by a crash that follows. A
    // setting that cannot be written (a full disk) is logged and keeps no
    // session from opening.
    guardLog(QStringLiteral("regulars.saveError"), [&] {
        modINIFileFunctions::SetRegSettings(resources::registryName(), kSection, kValue, items.join(u'#'));
    });
}
}  // namespace

QByteArray identityOf(const clsWorkstation& w) {
    QString mac = w.ComputerMacAddress;
    mac.remove(u':').remove(u'-');
    if (mac.isEmpty() || (w.WorkstationName.isEmpty() && w.ComputerName.isEmpty())) return {};
    const QString key = w.WorkstationName.toLower() + u'\n' + w.ComputerName.toLower() + u'\n' + mac.toUpper();
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).left(8).toHex();
}

double knownSince(const QByteArray& identity) {
    if (identity.isEmpty()) return 0;
    const auto found = entries().constFind(identity);
    return found == entries().constEnd() ? 0 : found->since;
}

void noteSessionOpened(const clsWorkstation& w) {
    const QByteArray identity = identityOf(w);
    if (identity.isEmpty()) return;
    auto& all = entries();
    const double today = appclock::nowDay();
    if (auto found = all.find(identity); found != all.end()) {
        found->last = today;
    } else {
        if (all.size() >= kMostKept) {
            const auto oldest = std::min_element(all.begin(), all.end(),
                                                 [](const Entry& a, const Entry& b) { return a.last < b.last; });
            all.erase(oldest);
        }
        all.insert(identity, Entry{today, today});
    }
    save();
}

int count() { return static_cast<int>(entries().size()); }

void forget() { held().reset(); }
}  // namespace regulars
