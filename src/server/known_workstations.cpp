#include "server/known_workstations.h"

#include "core/adapter_address.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/date_texts.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "database/schema.h"
#include "server/chat_history.h"
#include "server/connection_log.h"
#include "server/link_send.h"
#include "server/protocol.h"
#include "server/regular_workstations.h"
#include "server/session_engine.h"

#include <QCoreApplication>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace knownworkstations {
namespace {
// The stored form has no escaping: a "#" in a reported name or address
// would shift every later field, so it is stored as "_".
QString storable(const QString& text) { return text.contains(u'#') ? QString(text).replace(u'#', u'_') : text; }

bool fullWarned = false;

const QString kUnconfirmedValue = QStringLiteral("Unconfirmed Mac Addresses");

// The connection whose report updates the list, while it does.
struct Reporter {
    QString address;
    quint64 connection = 0;
    // One of the café's regulars under the names, adapter and address it
    // reports: it has earned what a newcomer has not.
    bool regular = false;
};
const Reporter* reporter = nullptr;
}  // namespace

namespace {
// The fields of the stored form, in list order. A date's text is kept once
// made: the list is written at every change, and making the text of every
// date each time was most of a report's cost.
QStringList storedFields() {
    static QHash<double, QString> dateTexts;
    if (dateTexts.size() > 4 * colKnownWorkstations.count() + 64) dateTexts.clear();
    QStringList fields;
    fields.reserve(3 * colKnownWorkstations.count());
    for (const auto& e : colKnownWorkstations) {
        const double date = e.item->DateLastConnection;
        auto text = dateTexts.constFind(date);
        if (text == dateTexts.constEnd()) text = dateTexts.insert(date, modGlobalFunctions::funDblToStr(date));
        fields << storable(e.item->MacAddress) << storable(e.item->WorkstationName) << *text;
    }
    return fields;
}
}  // namespace

QString storedText() { return storedFields().join(u'#'); }

namespace {
QString unconfirmedText() {
    QStringList macs;
    for (const auto& e : colKnownWorkstations)
        if (e.item->Unconfirmed) macs << storable(e.item->MacAddress);
    return macs.join(u'#');
}
}  // namespace

namespace {
void saveNow();
bool savePending();

// A report that changed only its own entry's name or date (the same
// connection reporting again) is written with the next save, at the latest
// half a second later: a peer repeating or varying its report as fast as it
// likes must not cost the text of the whole list each time.
QTimer& soonSave() {
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(regsettings::kSoonMs);
        QObject::connect(t, &QTimer::timeout, [] { saveNow(); });
        // The shutdown writes what waits.
        regsettings::setBeforeFlush([] {
            if (savePending()) saveNow();
        });
        return t;
    }();
    return *timer;
}

bool savePending() { return QCoreApplication::instance() && soonSave().isActive(); }

// Writes the list in its present order to the settings (on the disk at most
// once every half second, regsettings::setSoon) and to arrMacAddresses.
void saveNow() {
    if (savePending()) soonSave().stop();
    const QStringList fields = storedFields();
    regsettings::setSoon(resources::registryName(), QStringLiteral("Workstations"), QStringLiteral("Mac Addresses"),
                         fields.join(u'#'));
    regsettings::setSoon(resources::registryName(), QStringLiteral("Workstations"), kUnconfirmedValue, unconfirmedText());
    arrMacAddresses = fields;
}

void saveSoon() {
    // Without an event loop there is no later.
    if (!QCoreApplication::instance()) return saveNow();
    if (!soonSave().isActive()) soonSave().start();
}

// Moves the entry at the 1-based position to where it belongs in order of
// lower-cased name, the others being in that order already: after the
// entries whose names come before its own, and among those of the same name
// where it stood, as a stable sort of the whole list would leave it. One
// entry's change costs a search, not a sort of every entry.
void placeInNameOrder(int position) {
    const int n = colKnownWorkstations.count();
    const QString name = colKnownWorkstations.at(position)->WorkstationName.toLower();
    // The name of the others' 0-based j-th entry, this one left out.
    const auto otherAt = [&](int j) {
        return colKnownWorkstations.at(j + 1 < position ? j + 1 : j + 2)->WorkstationName.toLower();
    };
    // The others' span of this name, 0-based: [first, last).
    const auto bound = [&](bool after) {
        int lo = 0, hi = n - 1;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const QString other = otherAt(mid);
            if (after ? other <= name : other < name) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    colKnownWorkstations.move(position, std::clamp(position - 1, bound(false), bound(true)) + 1);
}
}  // namespace

void forgetPendingSave() {
    if (savePending()) soonSave().stop();
}

void forgetRun() {
    fullWarned = false;
    for (const auto& e : colKnownWorkstations) {
        e.item->BroughtBy.clear();
        e.item->BroughtByConnection = 0;
    }
}

namespace {
// The 1-based position of the entry with the oldest last connection among
// those `eligible` (the first found on a tie), 0 when none is.
int oldestWhere(const std::function<bool(const clsMacAddress&)>& eligible) {
    int oldest = 0;
    for (int i = 1; i <= colKnownWorkstations.count(); ++i) {
        const auto& e = colKnownWorkstations.at(i);
        if (eligible(*e) && (oldest == 0 || e->DateLastConnection < colKnownWorkstations.at(oldest)->DateLastConnection))
            oldest = i;
    }
    return oldest;
}

// The entry gives its place to a new address: said as the place changes
// hands (its tile shows another workstation from now on), counted against
// the report.
void givePlace(int position, const QString& before, const QString& why, const QString& macAddress,
               const QString& workstationName) {
    const auto& gone = colKnownWorkstations.at(position);
    modGlobalFunctions::subWriteLog(
        QStringLiteral("modFunctions.subUpdateWksnList: ") + before +
        QStringLiteral("%1 (workstation %2, last connected %3)%4 gives its place to %5 (workstation %6)")
            .arg(gone->MacAddress, modGlobalFunctions::funLogText(gone->WorkstationName),
                 datetexts::generalDate(fromDayNumber(gone->DateLastConnection)), why, macAddress,
                 modGlobalFunctions::funLogText(workstationName)));
    colKnownWorkstations.removeAt(position);
}

QString fullText() {
    return QStringLiteral("the known-workstation list is full (%1 places); ").arg(lngWorkstationCount);
}

// A full list makes room for a new adapter, or says why not. A newcomer's
// entry gives way first: one brought this run by the reporting address,
// whether or not its connection has been seen closing (an address that
// connects again and again has the next connection report before the last
// one's close is read), the oldest not connected first; then one not
// connected of any other address. An entry of the café's gives way to no
// report, however long it was last seen: the operator decides which of the
// café's workstations a new one replaces (makeCafes()), and the workstation
// without a place meanwhile shows on a tile all the same (shownplaces).
bool makeRoom(const QString& macAddress, const QString& workstationName, double date) {
    const auto absent = [](const clsMacAddress& e) { return !e.CurrentlyConnected; };
    if (reporter) {
        const auto own = [](const clsMacAddress& e) { return e.Unconfirmed && e.BroughtBy == reporter->address; };
        QString why = QStringLiteral(", a newcomer's brought by %1,").arg(reporter->address);
        int newcomer = oldestWhere([&](const clsMacAddress& e) { return own(e) && absent(e); });
        if (!newcomer) newcomer = oldestWhere(own);
        if (!newcomer) {
            newcomer = oldestWhere([&](const clsMacAddress& e) { return absent(e) && e.Unconfirmed; });
            why = QStringLiteral(", a newcomer's not connected,");
        }
        if (newcomer) {
            givePlace(newcomer, fullText(), why, macAddress, workstationName);
            return true;
        }
        modGlobalFunctions::subWriteLog(
            QStringLiteral("modFunctions.subUpdateWksnList: ") + fullText() +
            QStringLiteral("%1 (workstation %2) is not added: every other entry is connected or one of the café's, "
                           "whose places go only by the operator's choice")
                .arg(macAddress, modGlobalFunctions::funLogText(workstationName)));
        return false;
    }
    const int oldest = oldestWhere([&](const clsMacAddress& e) { return absent(e) && e.DateLastConnection < date; });
    if (!oldest) {
        // Every other entry connected or newer. The program's own notice,
        // once a run (once written).
        if (!fullWarned)
            fullWarned = modGlobalFunctions::subWriteOwnLog(
                QStringLiteral("modFunctions.subUpdateWksnList: the known-workstation list is full; ") +
                QStringLiteral("address not added: ") + macAddress);
        return false;
    }
    givePlace(oldest, fullText(), {}, macAddress, workstationName);
    return true;
}

// A newcomer's entry is the café's from now on (`why`): said, as the
// entry's standing changes what may take its place.
void confirm(clsMacAddress& entry, const QString& why = QStringLiteral("a regular of the café")) {
    entry.Unconfirmed = false;
    modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subUpdateWksnList: %1 (workstation %2) is one of the "
                                                   "café's workstations from now on: %3")
                                        .arg(entry.MacAddress, modGlobalFunctions::funLogText(entry.WorkstationName), why));
}

// A report of the entry `reporting` removes the entry `e` of the same name
// that is not connected when `e` is a newcomer's and `reporting` the café's.
// A newcomer's report removes none, and one of the café's entries goes only
// by the operator's choice.
bool removesByName(const clsMacAddress& reporting, const clsMacAddress& e) {
    return !reporter || (!reporting.Unconfirmed && e.Unconfirmed);
}

// As long as the journals keep a workstation's name: the list is written
// into the settings hive at every report.
QString keptName(const QString& reportedName) {
    return dbschema::fitted(QStringLiteral("journ_sessions"), QStringLiteral("workstation_name"), reportedName);
}

void update(const clsWorkstation& w) {
    const Reporter by{connectionlog::addressOf(w), w.Connection,
                      regulars::standingOf(regulars::identityOf(w)).since > 0};
    const Reporter* outer = std::exchange(reporter, &by);
    const auto restore = qScopeGuard([&] { reporter = outer; });
    modFunctions::subUpdateWksnList(w.ComputerMacAddress, w.WorkstationName, appclock::nowDay(), true, true);
}
}  // namespace

void giveUp(const QString& macAddress, const clsWorkstation& workstation) {
    for (const auto& e : colWorkstations)
        if (e.item.get() != &workstation && e.item->ComputerMacAddress == macAddress) return;
    if (auto entry = colKnownWorkstations.item(macAddress)) entry->CurrentlyConnected = false;
}

void reported(const clsWorkstation& workstation) {
    if (workstation.ComputerMacAddress.isEmpty() || !sessionengine::isConnected(workstation)) return;
    update(workstation);
}

void earned(const clsWorkstation& workstation) {
    guardLog(QStringLiteral("knownworkstations.earnedError"), [&] {
        const QString& mac = workstation.ComputerMacAddress;
        if (mac.isEmpty()) return;
        const auto entry = colKnownWorkstations.item(mac);
        if (entry && entry->Unconfirmed) {
            confirm(*entry);
            saveNow();
        }
        // With none, a place as the café's own where a newcomer's gives way.
        if (!entry) reported(workstation);
    });
}

bool connectedNow(const QString& mac) {
    for (const auto& e : colWorkstations)
        if (e.item->ComputerMacAddress == mac) return true;
    return false;
}

namespace {
QString byOperator() { return QStringLiteral("the operator ") + modGlobalFunctions::funLogText(objCurrentUser.login); }
}  // namespace

QList<std::shared_ptr<clsMacAddress>> switchedOff() {
    QList<std::shared_ptr<clsMacAddress>> off;
    for (const auto& e : colKnownWorkstations)
        if (!connectedNow(e.item->MacAddress)) off << e.item;
    std::stable_sort(off.begin(), off.end(),
                     [](const auto& a, const auto& b) { return a->DateLastConnection < b->DateLastConnection; });
    return off;
}

bool makeCafes(const clsWorkstation& workstation, const QString& replaced) {
    return guardRaise(QStringLiteral("knownworkstations.makeCafesError"), [&] {
        const QString& mac = workstation.ComputerMacAddress;
        if (mac.isEmpty() || !sessionengine::isConnected(workstation)) return false;
        const QString why = QStringLiteral("the choice of ") + byOperator();
        if (const auto entry = colKnownWorkstations.item(mac)) {
            if (entry->Unconfirmed) {
                confirm(*entry, why);
                saveNow();
            }
            return true;
        }
        const QString name = keptName(workstation.WorkstationName);
        if (colKnownWorkstations.count() >= lngWorkstationCount) {
            const int position = colKnownWorkstations.indexOf(replaced);
            if (position == 0 || connectedNow(replaced)) return false;
            givePlace(position, {}, QStringLiteral(", chosen by %1,").arg(byOperator()), mac, name);
        }
        // Brought by no connection: no adapter its connection names later
        // takes this place (a connection's own entries give way to it).
        auto entry = std::make_shared<clsMacAddress>();
        entry->MacAddress = mac;
        entry->WorkstationName = name;
        entry->DateLastConnection = appclock::nowDay();
        entry->CurrentlyConnected = true;
        colKnownWorkstations.add(mac, entry);
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subUpdateWksnList: %1 (workstation %2) is one of the "
                                                       "café's workstations from now on: %3")
                                            .arg(mac, modGlobalFunctions::funLogText(name), why));
        saveNow();
        placeInNameOrder(colKnownWorkstations.count());
        return true;
    });
}

bool remove(const QString& macAddress) {
    return guardRaise(QStringLiteral("knownworkstations.removeError"), [&] {
        const int position = colKnownWorkstations.indexOf(macAddress);
        if (position == 0 || connectedNow(macAddress)) return false;
        const auto& gone = colKnownWorkstations.at(position);
        modGlobalFunctions::subWriteLog(
            QStringLiteral("modFunctions.subUpdateWksnList: %1 (workstation %2, last connected %3) is removed from the "
                           "list by %4")
                .arg(gone->MacAddress, modGlobalFunctions::funLogText(gone->WorkstationName),
                     datetexts::generalDate(fromDayNumber(gone->DateLastConnection)), byOperator()));
        colKnownWorkstations.removeAt(position);
        saveNow();
        return true;
    });
}

void subLoadKnownWorkstations() {
    // What waits to be written is part of the stored form.
    if (savePending()) saveNow();
    // Who brought which entry this run stays known through a rebuild.
    QHash<QString, std::pair<QString, quint64>> brought;
    for (const auto& e : colKnownWorkstations)
        if (e.item->BroughtByConnection != 0)
            brought.insert(e.item->MacAddress, {e.item->BroughtBy, e.item->BroughtByConnection});
    colKnownWorkstations.clear();
    QSet<QString> newcomers;
    for (const QString& mac : modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                                                  kUnconfirmedValue, QString())
                                  .toString()
                                  .split(u'#', Qt::SkipEmptyParts))
        newcomers.insert(mac.toUpper());
    // The stored entries, each adapter once in its one form: an earlier
    // version kept an adapter as its workstation wrote it, and one written
    // three ways held three places.
    struct Stored {
        QString mac, name;
        double date;
        bool cafes;
    };
    std::vector<Stored> stored;
    QHash<QString, size_t> storedAt;
    bool rewrite = false;
    const QStringList& f = arrMacAddresses;
    for (qsizetype i = 0; i + 2 < f.size() && stored.size() < size_t(std::max(lngWorkstationCount, 0)); i += 3) {
        const QString mac = adapteraddress::canonical(f.at(i));
        if (mac.isEmpty()) continue;
        rewrite = rewrite || mac != f.at(i);
        const double date = modGlobalFunctions::funStrToDbl(f.at(i + 2));
        const bool cafes = !newcomers.contains(f.at(i).toUpper());
        if (const auto known = storedAt.constFind(mac); known != storedAt.constEnd()) {
            Stored& s = stored[*known];
            if (date > s.date) std::tie(s.name, s.date) = std::pair(f.at(i + 1), date);
            s.cafes = s.cafes || cafes;
            rewrite = true;
            continue;
        }
        storedAt.insert(mac, stored.size());
        stored.push_back({mac, f.at(i + 1), date, cafes});
    }
    for (const Stored& s : stored) {
        modFunctions::subUpdateWksnList(s.mac, s.name, s.date, connectedNow(s.mac), false);
        if (auto entry = colKnownWorkstations.item(s.mac)) entry->Unconfirmed = !s.cafes;
    }
    for (const auto& e : colKnownWorkstations)
        if (const auto b = brought.constFind(e.item->MacAddress); b != brought.constEnd())
            std::tie(e.item->BroughtBy, e.item->BroughtByConnection) = *b;
    if (rewrite) saveNow();
}
}  // namespace knownworkstations

namespace modFunctions {

void subUpdateWksnList(const QString& reportedMac, const QString& reportedName, double dateLastConnection,
                       bool connected, bool save) {
    guardRaise(QStringLiteral("modFunctions.subUpdateWksnListError"), [&] {
        using namespace knownworkstations;
        const QString macAddress = adapteraddress::canonical(reportedMac);
        if (macAddress.isEmpty()) return;
        const QString workstationName = keptName(reportedName);
        // What the update changed: an entry added, brought back or gone is
        // saved at once; a name or a date of the reporting entry alone soon.
        bool changed = false, touched = false;
        int moved = 0;  // the position of an entry that may stand out of order
        if (auto entry = colKnownWorkstations.item(macAddress)) {
            const bool renamed = entry->WorkstationName != workstationName;
            touched = renamed || entry->DateLastConnection != dateLastConnection;
            changed = entry->CurrentlyConnected != connected;
            entry->DateLastConnection = dateLastConnection;
            entry->WorkstationName = workstationName;
            entry->CurrentlyConnected = connected;
            // Reported by one of the café's regulars: the café's own.
            if (entry->Unconfirmed && reporter && reporter->regular) {
                confirm(*entry);
                changed = true;
            }
            // An address the workstation no longer uses (same name, not
            // connected) gives its place up.
            for (int i = colKnownWorkstations.count(); i >= 1; --i) {
                const auto& e = colKnownWorkstations.at(i);
                if (e->WorkstationName == workstationName && !e->CurrentlyConnected && removesByName(*entry, *e)) {
                    colKnownWorkstations.removeAt(i);
                    changed = true;
                }
            }
            if (renamed) moved = colKnownWorkstations.indexOf(entry.get());
        } else {
            bool room = colKnownWorkstations.count() < lngWorkstationCount;
            // A connection that names adapter after adapter holds one place:
            // the entry it brought and no longer reports goes first, room or
            // not.
            if (reporter)
                if (const int own = oldestWhere([](const clsMacAddress& e) {
                        return e.BroughtByConnection == reporter->connection && !e.CurrentlyConnected;
                    })) {
                    givePlace(own, {}, QStringLiteral(", no longer reported by its connection,"), macAddress,
                              workstationName);
                    room = true;
                }
            if (!room) room = makeRoom(macAddress, workstationName, dateLastConnection);
            if (room) {
                auto entry = std::make_shared<clsMacAddress>();
                entry->MacAddress = macAddress;
                entry->WorkstationName = workstationName;
                entry->DateLastConnection = dateLastConnection;
                entry->CurrentlyConnected = connected;
                if (reporter) {
                    entry->BroughtBy = reporter->address;
                    entry->BroughtByConnection = reporter->connection;
                    entry->Unconfirmed = !reporter->regular;
                }
                colKnownWorkstations.add(macAddress, entry);
                changed = true;
                moved = colKnownWorkstations.count();
            }
        }

        // Every workstation's report rewrites it: a crowd reconnecting at
        // once would hold the program up for a save each (with a flush to
        // the disk), so the saves of half a second go out as one.
        if (save && changed) saveNow();
        else if (save && touched) saveSoon();

        // In order of lower-cased name, after the save: the stored text keeps
        // the order before this update's move.
        if (moved > 0) placeInNameOrder(moved);
    });
}

std::shared_ptr<clsWorkstation> funFindWorkstationByMac(const clsMacAddress& entry) {
    return guardRaise(QStringLiteral("modFunctions.funFindWorkstationByMacError"), [&] {
        for (const auto& e : colWorkstations)
            if (e.item->ComputerMacAddress == entry.MacAddress) return e.item;
        auto result = std::make_shared<clsWorkstation>();
        result->ComputerMacAddress = entry.MacAddress;
        result->WorkstationName = entry.WorkstationName;
        return result;
    });
}

void subWorkstationChat(clsWorkstation& workstation, const QString& text) {
    guardRaise(QStringLiteral("modFunctions.subWorkstationChatError"), [&] {
        if (text.isEmpty()) return;
        QString clean = text;
        clean.remove(QLatin1String(protocol::kEndTag));
        chathistory::add(workstation, objCurrentUser.login, clean);
        modGlobalFunctions::funSendData(workstation.Cnx, protocol::encode(protocol::out::ChatMessage, {clean}), true);
    });
}

}  // namespace modFunctions
