#include "server/shown_places.h"

#include "core/logger.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "server/connection_log.h"
#include "server/known_workstations.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace shownplaces {

namespace {
std::vector<Place> arranged;
int arrangedCount = -1;  // the places last arranged; -1: none yet
// What each visitor borrowed at the last arrangement, by its identity: the
// entry's address in capitals, or "" for a place beyond the entries.
QHash<QString, QString> borrowed;
// The visitors said in the log for finding no place.
QSet<QString> saidPlaceless;

// One workstation however many of its connections are there: its adapter
// (its letters' case aside), else the connection itself.
QString identityOf(const clsWorkstation& w) {
    return w.ComputerMacAddress.isEmpty() ? QStringLiteral("#") + QString::number(w.Connection)
                                          : w.ComputerMacAddress.toUpper();
}
}  // namespace

const std::vector<Place>& arrange(int count) {
    count = std::max(count, 0);
    arrangedCount = count;
    const int entries = std::min(count, colKnownWorkstations.count());

    // The connected workstation of each adapter, the first one, as the
    // look-up from an entry finds it (the address written alike).
    QHash<QString, std::shared_ptr<clsWorkstation>> byAddress;
    byAddress.reserve(colWorkstations.count());
    for (const auto& e : colWorkstations)
        if (!e.item->ComputerMacAddress.isEmpty() && !byAddress.contains(e.item->ComputerMacAddress))
            byAddress.insert(e.item->ComputerMacAddress, e.item);

    // The places each entry's own workstation shows on, and the free ones.
    QSet<QString> shown;
    std::vector<bool> taken(size_t(count) + 1, false);
    for (int i = 1; i <= entries; ++i) {
        const auto found = byAddress.constFind(colKnownWorkstations.at(i)->MacAddress);
        if (found == byAddress.constEnd()) continue;
        shown.insert(identityOf(**found));
        taken[size_t(i)] = true;
    }

    // The visitors: named, and no entry of the list shows them.
    std::vector<std::shared_ptr<clsWorkstation>> visitors;
    QSet<QString> seen;
    for (const auto& e : colWorkstations) {
        const clsWorkstation& w = *e.item;
        if (!connectionlog::namedItself(w)) continue;
        if (!w.ComputerMacAddress.isEmpty() && colKnownWorkstations.indexOf(w.ComputerMacAddress) > entries) continue;
        if (colKnownWorkstations.contains(w.ComputerMacAddress) &&
            colKnownWorkstations.item(w.ComputerMacAddress)->MacAddress == w.ComputerMacAddress)
            continue;
        const QString id = identityOf(w);
        if (shown.contains(id) || seen.contains(id)) continue;
        seen.insert(id);
        visitors.push_back(e.item);
    }

    std::vector<Place> places(static_cast<size_t>(count));
    for (int i = 1; i <= entries; ++i) places[size_t(i - 1)].entry = colKnownWorkstations.at(i);
    int nextEmpty = entries + 1;
    const auto entryPlace = [&](const QString& address) {
        const int i = address.isEmpty() ? 0 : colKnownWorkstations.indexOf(address);
        return i >= 1 && i <= entries && !taken[size_t(i)] ? i : 0;
    };
    QHash<QString, QString> now;
    std::vector<size_t> waiting;
    const auto give = [&](size_t v, int i) {
        taken[size_t(i)] = true;
        places[size_t(i - 1)].visitor = visitors[v];
        now.insert(identityOf(*visitors[v]), i > entries ? QString() : colKnownWorkstations.at(i)->MacAddress.toUpper());
    };
    // Its own adapter's entry, written otherwise, first; then the place it
    // had, while it is free.
    for (size_t v = 0; v < visitors.size(); ++v)
        if (const int own = entryPlace(visitors[v]->ComputerMacAddress)) give(v, own);
    for (size_t v = 0; v < visitors.size(); ++v) {
        const QString id = identityOf(*visitors[v]);
        if (now.contains(id)) continue;
        const auto had = borrowed.constFind(id);
        if (had != borrowed.constEnd()) {
            if (had->isEmpty() && nextEmpty <= count) {
                give(v, nextEmpty++);
                continue;
            }
            if (const int i = entryPlace(*had)) {
                give(v, i);
                continue;
            }
        }
        waiting.push_back(v);
    }
    // The others: the room beyond the entries, then the entries no
    // connection shows, the one connected longest ago first.
    std::vector<int> free;
    for (int i = 1; i <= entries; ++i)
        if (!taken[size_t(i)]) free.push_back(i);
    std::stable_sort(free.begin(), free.end(), [](int a, int b) {
        return colKnownWorkstations.at(a)->DateLastConnection < colKnownWorkstations.at(b)->DateLastConnection;
    });
    auto nextFree = free.begin();
    for (size_t v : waiting) {
        if (nextEmpty <= count) {
            give(v, nextEmpty++);
            continue;
        }
        while (nextFree != free.end() && taken[size_t(*nextFree)]) ++nextFree;
        if (nextFree != free.end()) {
            give(v, *nextFree++);
            continue;
        }
        const QString id = identityOf(*visitors[v]);
        if (saidPlaceless.size() > 1024) saidPlaceless.clear();
        if (!saidPlaceless.contains(id)) {
            saidPlaceless.insert(id);
            modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subUpdateUIWorkstations: ") +
                                            connectionlog::named(*visitors[v]) +
                                            QStringLiteral(" has no tile: every place shows a connected workstation"));
        }
    }
    borrowed = std::move(now);
    arranged = std::move(places);
    return arranged;
}

Place at(int index) {
    // Arranged anew as things stand: the same as last shown unless a
    // workstation came or went since.
    arrange(arrangedCount >= 0 ? arrangedCount : lngWorkstationCount);
    return index >= 1 && size_t(index) <= arranged.size() ? arranged[size_t(index - 1)] : Place{};
}

std::shared_ptr<clsWorkstation> workstationAt(int index) {
    const Place place = at(index);
    if (place.visitor) return place.visitor;
    if (place.entry) return modFunctions::funFindWorkstationByMac(*place.entry);
    return std::make_shared<clsWorkstation>();
}

bool isVisitor(const clsWorkstation& record) {
    for (const Place& place : arranged)
        if (place.visitor.get() == &record) return true;
    return false;
}

void forget() {
    arranged.clear();
    arrangedCount = -1;
    borrowed.clear();
    saidPlaceless.clear();
}

}  // namespace shownplaces
