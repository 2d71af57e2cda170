#include "server/regular_workstations.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/records.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/workstation.h"
#include "core/ip_helper.h"
#include "server/connection_log.h"
#include "server/known_workstations.h"

#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace regulars {
namespace {
const QString kSection = QStringLiteral("Workstations");
const QString kValue = QStringLiteral("Regular Workstations");
constexpr int kMostDays = 99999;

struct Entry {
    double since = 0;  // the day it became a regular
    double last = 0;   // the day of its last session that booked kEarningUse
    int days = 0;
    QByteArray account;    // the digest of the account that made it
    qint32 lastSession = 0;  // this run: the session last counted, so that a pass costs a look
    // Stored before regulars had an address: none goes ahead as it; the
    // first of its names and adapter to earn at an address takes its record.
    bool addressless = false;
};

// An entry is kept under its names' digest, "@" and its address (none for
// one stored without).
QByteArray keyOf(const QByteArray& names, const QString& address) { return names + '@' + address.toLatin1(); }
QByteArray namesOf(const QByteArray& key) { return key.left(key.indexOf('@')); }
QString addressIn(const QByteArray& key) { return QString::fromLatin1(key.mid(key.indexOf('@') + 1)); }

QByteArray digest(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(8).toHex();
}

bool isDigest(const QString& text) {
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Read from the settings at the first use after a start (or forget()).
std::optional<QHash<QByteArray, Entry>>& held() {
    static std::optional<QHash<QByteArray, Entry>> entries;
    return entries;
}

// The stored form: "digest*since*last*days*account*address" for each,
// joined with "#"; one stored before regulars had an address lacks the
// last field. An entry that cannot be read is left out (so is one of the
// form once written for any session opened, "digest*since*last": such
// regulars were named, not earned), and no more than kMostKept are read.
QHash<QByteArray, Entry>& entries() {
    auto& h = held();
    if (h) return *h;
    h.emplace();
    const QString text = modINIFileFunctions::GetRegSettings(resources::registryName(), kSection, kValue, QString())
                             .toString();
    for (const QString& item : text.split(u'#', Qt::SkipEmptyParts)) {
        if (h->size() >= kMostKept) break;
        const QStringList f = item.split(u'*');
        if ((f.size() != 5 && f.size() != 6) || !isDigest(f.at(0)) || !isDigest(f.at(4))) continue;
        const QString address = f.size() == 6 ? f.at(5) : QString();
        if (f.size() == 6 && (address.isEmpty() || modIPHelper::plainAddress(QHostAddress(address)).toString() != address))
            continue;
        Entry e{modGlobalFunctions::funStrToDbl(f.at(1)), modGlobalFunctions::funStrToDbl(f.at(2)),
                std::clamp(f.at(3).toInt(), 0, kMostDays), f.at(4).toLatin1(), 0, f.size() == 5};
        if (e.since > 0 && e.last >= e.since && e.days > 0) h->insert(keyOf(f.at(0).toLatin1(), address), e);
    }
    return *h;
}

// With the settings written at most once a half second: a crash loses at
// most that. A setting that cannot be kept (a full disk) is logged and keeps
// no session from being booked.
void saveSoon() {
    QStringList items;
    items.reserve(entries().size());
    for (auto it = entries().constBegin(); it != entries().constEnd(); ++it)
        items << QString::fromLatin1(namesOf(it.key())) + u'*' + modGlobalFunctions::funDblToStr(it->since) + u'*' +
                     modGlobalFunctions::funDblToStr(it->last) + u'*' + QString::number(it->days) + u'*' +
                     QString::fromLatin1(it->account) + (it->addressless ? QString() : u'*' + addressIn(it.key()));
    items.sort();
    guardLog(QStringLiteral("regulars.saveError"),
             [&] { regsettings::setSoon(resources::registryName(), kSection, kValue, items.join(u'#')); });
}

// Its days, as they count against a newcomer: none once it has not been
// seen for kForgottenDays.
int record(const Entry& e, double today) { return today - e.last > kForgottenDays ? 0 : e.days; }

QByteArray accountOf(const clsWorkstation& w) {
    return w.SessionType == 2 ? digest(QStringLiteral("card\n%1").arg(w.CurrentCard->ID))
                              : digest(QStringLiteral("member\n") + w.CurrentClient->login.toLower());
}

// A new regular, unless its account made one in the last kDaysPerAccount
// days, or the list is full of regulars with a longer record.
bool add(const QByteArray& identity, const QByteArray& account, qint32 session, double today) {
    auto& all = entries();
    for (const Entry& e : all)
        if (e.account == account && today - e.since < kDaysPerAccount) return false;
    if (all.size() >= kMostKept) {
        const auto weakest = std::min_element(all.begin(), all.end(), [today](const Entry& a, const Entry& b) {
            return std::pair(record(a, today), a.last) < std::pair(record(b, today), b.last);
        });
        if (record(*weakest, today) > 1) return false;
        all.erase(weakest);
    }
    all.insert(identity, Entry{today, today, 1, account, session});
    saveSoon();
    return true;
}
}  // namespace

QByteArray identityOf(const clsWorkstation& w) {
    // The adapter in its one form (as a workstation's report gives it), as
    // the regulars have always been kept: a stored regular's digest holds it.
    const QString& mac = w.ComputerMacAddress;
    const QString address = connectionlog::addressOf(w);
    if (mac.isEmpty() || (w.WorkstationName.isEmpty() && w.ComputerName.isEmpty()) || address.isEmpty()) return {};
    return keyOf(digest(w.WorkstationName.toLower() + u'\n' + w.ComputerName.toLower() + u'\n' + mac), address);
}

Standing standingOf(const QByteArray& identity) {
    if (identity.isEmpty()) return {};
    const auto found = entries().constFind(identity);
    return found == entries().constEnd() || found->addressless ? Standing{} : Standing{found->since, found->days};
}

void noteTaken(clsWorkstation& w) {
    w.Counted.EarningFor = identityOf(w);
    w.Counted.EarningFrom = w.Counted.EarningSeen = w.Counted.UsedTotal;
}

void noteBooked(clsWorkstation& w, double used) {
    if (w.SessionID <= 0 || (w.SessionType != 2 && w.SessionType != 4)) return;
    const QByteArray identity = identityOf(w);
    clsSessionCount& c = w.Counted;
    // Renamed (or another adapter) since it was last looked at: the new
    // names earn what was booked since.
    if (identity != c.EarningFor) {
        c.EarningFor = identity;
        c.EarningFrom = c.EarningSeen;
    }
    c.EarningSeen = std::max(c.EarningSeen, used);
    if (identity.isEmpty() || used - c.EarningFrom < kEarningUse) return;
    const double today = appclock::today();
    auto& all = entries();
    auto found = all.find(identity);
    if (found == all.end()) {
        // Stored without an address: the first to earn under its names and
        // adapter takes its record, at its address.
        const auto addressless = all.find(keyOf(namesOf(identity), QString()));
        if (addressless == all.end() || !addressless->addressless) {
            // A regular now: its place in the known-workstation list is the
            // café's.
            if (add(identity, accountOf(w), w.SessionID, today)) knownworkstations::earned(w);
            return;
        }
        Entry e = *addressless;
        e.addressless = false;
        all.erase(addressless);
        found = all.insert(identity, e);
        saveSoon();
        knownworkstations::earned(w);
    }
    if (found->lastSession == w.SessionID) return;
    found->lastSession = w.SessionID;
    // A later session on a day already counted changes nothing stored.
    if (today <= found->last) return;
    found->last = today;
    found->days = std::min(found->days + 1, kMostDays);
    saveSoon();
}

int count() { return static_cast<int>(entries().size()); }

void forget() { held().reset(); }
}  // namespace regulars
