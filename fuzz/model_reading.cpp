#include "model_reading.h"

#include "money_rules.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>

namespace fuzzlink {

namespace {

// Beyond this many readings the oldest links' sales are read as one link,
// in the order sold.
constexpr long kMostReadings = 1L << 20;

// The sales of one link, by their places in the pending list, in the order
// sold; the links from the oldest.
using Links = QList<QList<int>>;

Links linksOf(const QList<PendingSale>& pending) {
    QMap<qint64, QList<int>> byLink;
    for (int i = 0; i < pending.size(); ++i) byLink[pending.at(i).link].append(i);
    Links links = byLink.values();
    const auto readings = [&links] {
        double n = 1;
        for (const QList<int>& l : links) n *= l.size() + 1;
        return n;
    };
    while (links.size() > 1 && readings() > kMostReadings) {
        QList<int> merged = links.takeFirst() + links.first();
        std::sort(merged.begin(), merged.end());
        links.first() = merged;
    }
    return links;
}

// A reading: of each link the first `k` sales taken in.
struct Reading {
    QList<int> k;
    double used = 0;
    int sales() const {
        int n = 0;
        for (const int x : k) n += x;
        return n;
    }
};

// Of readings as near, the one that takes in fewer sales, then the one that
// takes in more of the later links' sales, the latest link first.
bool rather(const Reading& a, const Reading& b) {
    if (a.sales() != b.sales()) return a.sales() < b.sales();
    for (qsizetype l = a.k.size() - 1; l >= 0; --l)
        if (a.k.at(l) != b.k.at(l)) return a.k.at(l) > b.k.at(l);
    return false;
}

// The reading nearest by `distance` among `readings`, ties (within the
// tolerance of the nearest) as above.
std::optional<Reading> nearest(const QList<Reading>& readings, const std::function<double(const Reading&)>& distance) {
    if (readings.isEmpty()) return std::nullopt;
    const auto closer = [&](const Reading& a, const Reading& b) { return distance(a) < distance(b); };
    const double least = distance(*std::min_element(readings.cbegin(), readings.cend(), closer));
    QList<Reading> asNear;
    std::copy_if(readings.cbegin(), readings.cend(), std::back_inserter(asNear),
                 [&](const Reading& r) { return distance(r) <= least + kCreditTolerance; });
    return *std::min_element(asNear.cbegin(), asNear.cend(), rather);
}

}  // namespace

CountReading countReading(double count, double passed, double allowance, const QList<PendingSale>& pending,
                          qint64 link, double reported) {
    // 1. Below 0 is 0; above the count and every pending sale, all taken in
    // and nothing used.
    double everything = count;
    for (const PendingSale& s : pending) everything += s.time;
    const double c = reported < 0 ? 0.0 : std::min(reported, everything);

    // 2. to 4. Every reading of a prefix of each link's sales; the
    // impossible ones (u below 0) out, the plausible ones within the
    // allowance.
    const Links links = linksOf(pending);
    QList<Reading> possible, plausible;
    const std::function<void(Reading, qsizetype, double)> each = [&](Reading r, qsizetype l, double sold) {
        if (l == links.size()) {
            r.used = count + sold - c;
            if (r.used < -kCreditTolerance) return;
            possible << r;
            if (r.used <= allowance + kCreditTolerance) plausible << r;
            return;
        }
        double more = 0;
        for (int k = 0; k <= links.at(l).size(); ++k) {
            if (k > 0) more += pending.at(links.at(l).at(k - 1)).time;
            Reading next = r;
            next.k << k;
            each(next, l + 1, sold + more);
        }
    };
    each(Reading{}, 0, 0);

    // 5. The plausible reading nearest the time passed; none plausible: the
    // least use, booked no further than the allowance.
    CountReading out;
    const auto near = nearest(plausible, [passed](const Reading& r) { return std::abs(r.used - passed); });
    const Reading chosen = near ? *near : *nearest(possible, [](const Reading& r) { return r.used; });
    out.used = std::max(0.0, chosen.used);
    if (!near) out.used = std::min(out.used, std::max(0.0, allowance));
    out.count = c;

    // 6. Its sales taken in; an earlier link's sales it does not take in
    // dropped.
    out.taken = QList<bool>(pending.size(), false);
    out.dropped = QList<bool>(pending.size(), false);
    bool anyDropped = false;
    for (qsizetype l = 0; l < links.size(); ++l)
        for (qsizetype i = 0; i < links.at(l).size(); ++i) {
            const int at = links.at(l).at(i);
            if (i < chosen.k.at(l)) out.taken[at] = true;
            else if (pending.at(at).link < link) out.dropped[at] = anyDropped = true;
        }
    out.same = chosen.sales() == 0 && !anyDropped && c == count;
    return out;
}

int readAgain(double booked, double passed, const QList<double>& pending) {
    QList<double> distances{std::abs(booked - passed)};
    double sold = 0;
    for (const double time : pending) {
        sold += time;
        distances << std::abs(booked + sold - passed);
    }
    const double least = *std::min_element(distances.cbegin(), distances.cend());
    int j = 0;
    while (distances.at(j) > least + kCreditTolerance) ++j;
    return j;
}

}  // namespace fuzzlink
