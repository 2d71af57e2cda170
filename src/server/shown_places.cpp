#include "server/shown_places.h"

#include "core/logger.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "server/connection_log.h"
#include "server/known_workstations.h"
#include "server/places_held.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace shownplaces {

namespace {
std::vector<Place> arranged;
int arrangedCount = -1;  // the places last arranged; -1: none yet
// One workstation however many of its connections are there: its adapter
// (places::adapterNumber of its one form), else the connection
// itself (the top bit set: no adapter's number has it).
using Identity = quint64;
constexpr Identity kConnection = Identity(1) << 63;
Identity identityOf(const clsWorkstation& w) {
    return w.ComputerMacAddress.isEmpty() ? kConnection | w.Connection : places::adapterNumber(w.ComputerMacAddress);
}
// What each visitor borrowed at the last arrangement, by its identity: the
// entry's adapter, or 0 for a place beyond the entries.
QHash<Identity, Identity> borrowed;
// The visitors said in the log for finding no place.
QSet<Identity> saidPlaceless;
}  // namespace

const std::vector<Place>& arrange(int count) {
    count = std::max(count, 0);
    arrangedCount = count;
    const int entries = std::min(count, colKnownWorkstations.count());
    std::vector<Place> places(static_cast<size_t>(count));
    // The entries by adapter: a number each, not a look-up of the list by
    // its text (the list's keys fold their case, and folding them for every
    // connection was three quarters of a refresh's arrangement).
    QHash<Identity, int> entryOf;
    entryOf.reserve(entries);
    std::vector<Identity> adapterOf(size_t(entries) + 1, 0);
    for (int i = 1; i <= entries; ++i) {
        places[size_t(i - 1)].entry = colKnownWorkstations.at(i);
        adapterOf[size_t(i)] = places::adapterNumber(places[size_t(i - 1)].entry->MacAddress);
        entryOf.insert(adapterOf[size_t(i)], i);
    }
    const auto entryAt = [&](Identity adapter) { return entryOf.value(adapter, 0); };

    // Each entry shows the first connection of its adapter written alike, as
    // the look-up from an entry finds it; the others that have named
    // themselves are the visitors, with their own adapter's entry written
    // otherwise, if any.
    struct Visitor {
        std::shared_ptr<clsWorkstation> record;
        Identity id = 0;
        int own = 0;  // its adapter's entry, written otherwise; 0 for none
    };
    std::vector<Visitor> candidates;
    candidates.reserve(size_t(colWorkstations.count()));
    for (const auto& e : colWorkstations) {
        const clsWorkstation& w = *e.item;
        const Identity id = identityOf(w);
        const int i = entryAt(id);
        if (i > 0 && places[size_t(i - 1)].entry->MacAddress == w.ComputerMacAddress) {
            if (!places[size_t(i - 1)].workstation) places[size_t(i - 1)].workstation = e.item;
            continue;
        }
        // An adapter whose entry lies beyond the tiles (the places were
        // lowered, the area not rebuilt yet) waits for the rebuild.
        if (i == 0 && !w.ComputerMacAddress.isEmpty() && entries < colKnownWorkstations.count() &&
            colKnownWorkstations.contains(w.ComputerMacAddress))
            continue;
        if (connectionlog::namedItself(w)) candidates.push_back({e.item, id, i});
    }
    // One place an adapter: not again beside its entry's own workstation,
    // nor beside another visitor of it.
    std::vector<Visitor> visitors;
    QSet<Identity> seen;
    std::vector<bool> taken(size_t(count) + 1, false);
    for (int i = 1; i <= entries; ++i) taken[size_t(i)] = places[size_t(i - 1)].workstation != nullptr;
    for (Visitor& v : candidates) {
        if ((v.own > 0 && taken[size_t(v.own)]) || seen.contains(v.id)) continue;
        seen.insert(v.id);
        visitors.push_back(std::move(v));
    }

    int nextEmpty = entries + 1;
    QHash<Identity, Identity> now;
    std::vector<size_t> waiting;
    const auto give = [&](size_t v, int i) {
        taken[size_t(i)] = true;
        places[size_t(i - 1)].visitor = places[size_t(i - 1)].workstation = visitors[v].record;
        now.insert(visitors[v].id, i > entries ? 0 : adapterOf[size_t(i)]);
    };
    // Its own adapter's entry, written otherwise, first; then the place it
    // had, while it is free.
    for (size_t v = 0; v < visitors.size(); ++v)
        if (visitors[v].own > 0 && !taken[size_t(visitors[v].own)]) give(v, visitors[v].own);
    for (size_t v = 0; v < visitors.size(); ++v) {
        if (now.contains(visitors[v].id)) continue;
        const auto had = borrowed.constFind(visitors[v].id);
        if (had != borrowed.constEnd()) {
            if (*had == 0 && nextEmpty <= count) {
                give(v, nextEmpty++);
                continue;
            }
            const int i = *had == 0 ? 0 : entryAt(*had);
            if (i > 0 && !taken[size_t(i)]) {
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
        if (saidPlaceless.size() > 1024) saidPlaceless.clear();
        if (!saidPlaceless.contains(visitors[v].id)) {
            saidPlaceless.insert(visitors[v].id);
            modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subUpdateUIWorkstations: ") +
                                            connectionlog::named(*visitors[v].record) +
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
    if (place.workstation) return place.workstation;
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
