#include "server/places_held.h"

#include "core/settings.h"
#include "core/workstation.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// The connections that share a place: of those that named one adapter from
// one address, the second (the first holds the place, a third holds one of
// its own).
int sharing(const QString* address) {
    using Named = std::pair<quint64, const QString*>;
    std::vector<Named> named;
    named.reserve(size_t(colWorkstations.count()));
    for (const auto& e : colWorkstations) {
        const clsWorkstation& w = *e.item;
        if (!w.ComputerMacAddress.isEmpty() && (!address || w.PeerAddress == *address))
            named.emplace_back(places::adapterNumber(w.ComputerMacAddress), &w.PeerAddress);
    }
    const auto less = [](const Named& a, const Named& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    };
    const auto same = [](const Named& a, const Named& b) { return a.first == b.first && *a.second == *b.second; };
    std::sort(named.begin(), named.end(), less);
    int shared = 0;
    for (size_t i = 1; i < named.size(); ++i)
        if (same(named[i], named[i - 1]) && (i < 2 || !same(named[i - 1], named[i - 2]))) ++shared;
    return shared;
}
}  // namespace

namespace places {

quint64 adapterNumber(const QString& adapter) {
    // The one form (core/adapter_address): twelve upper-case hex digits.
    quint64 number = 0;
    for (const QChar c : adapter) {
        const char16_t d = c.unicode();
        number = number << 4 | quint64(d <= u'9' ? d - u'0' : d - u'A' + 10);
    }
    return number;
}

int held() { return static_cast<int>(colWorkstations.count()) - sharing(nullptr); }

int heldFrom(const QString& address) {
    int from = 0;
    for (const auto& e : colWorkstations)
        if (e.item->PeerAddress == address) ++from;
    return from == 0 ? 0 : from - sharing(&address);
}

bool anyFree() {
    // Every connection holds at most one place: most often no more is read.
    return colWorkstations.count() < lngWorkstationCount || held() < lngWorkstationCount;
}

}  // namespace places
