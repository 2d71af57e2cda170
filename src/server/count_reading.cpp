#include "server/count_reading.h"

#include "core/records.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace countreading {

namespace {

// One reading: of each link's pending sales (oldest link first) the first
// `taken[i]` in the order sold.
struct Candidate {
    double used = 0;
    int sales = 0;
    std::vector<int> taken;
};

// Of readings as near (`key` within kCreditTolerance of the least), the one
// that takes in fewer sales, then more of the later links' sales, the
// latest link first.
bool preferred(const Candidate& a, const Candidate& b) {
    if (a.sales != b.sales) return a.sales < b.sales;
    for (auto i = a.taken.size(); i-- > 0;)
        if (a.taken[i] != b.taken[i]) return a.taken[i] > b.taken[i];
    return false;
}

// The reading to take among `all` by `key`: the least, and of those as near
// as the books tell, the preferred one.
template <class Key>
std::optional<Candidate> choose(const std::vector<Candidate>& all, Key key) {
    if (all.empty()) return std::nullopt;
    double least = key(all.front());
    for (const Candidate& c : all) least = std::min(least, key(c));
    std::optional<Candidate> best;
    for (const Candidate& c : all)
        if (key(c) <= least + kCreditTolerance && (!best || preferred(c, *best))) best = c;
    return best;
}

// The pending sales by link, oldest link first, each in the order sold.
std::vector<QList<int>> byLink(const QList<Sale>& pending) {
    QMap<int, QList<int>> links;
    for (int i = 0; i < pending.size(); ++i) links[pending.at(i).link] << i;
    std::vector<QList<int>> groups(links.cbegin(), links.cend());
    const auto readings = [&] {
        long n = 1;
        for (const auto& g : groups) n = std::min<long>(kMostReadings + 1, n * static_cast<long>(g.size() + 1));
        return n;
    };
    while (groups.size() > 1 && readings() > kMostReadings) {
        groups[1] = groups[0] + groups[1];
        std::sort(groups[1].begin(), groups[1].end());
        groups.erase(groups.begin());
    }
    return groups;
}

}  // namespace

double mostUsed(double since) { return std::max(0.0, since) * (1 + kClockAhead) + kReportSlack; }

Reading read(double count, double passed, double allowance, const QList<Sale>& pending, double reported) {
    count = std::max(0.0, count);
    double all = count;
    for (const Sale& s : pending) all += s.time;
    const double c = std::min(reported > 0 ? reported : 0.0, all);
    const double most = std::max(0.0, allowance);
    const std::vector<QList<int>> groups = byLink(pending);

    std::vector<Candidate> plausible, implausible;
    std::vector<int> taken(groups.size(), 0);
    for (;;) {
        Candidate r{count, 0, taken};
        for (size_t g = 0; g < groups.size(); ++g)
            for (int j = 0; j < taken[g]; ++j) r.used += pending.at(groups[g].at(j)).time;
        r.used -= c;
        for (const int k : taken) r.sales += k;
        if (r.used >= -kCreditTolerance) (r.used <= most + kCreditTolerance ? plausible : implausible).push_back(r);
        // The next reading: the latest link's count of sales turns fastest.
        size_t g = groups.size();
        while (g > 0 && taken[g - 1] == groups[g - 1].size()) taken[--g] = 0;
        if (g == 0) break;
        ++taken[g - 1];
    }
    const auto nearest = choose(plausible, [&](const Candidate& x) { return std::abs(x.used - passed); });
    const auto least = choose(implausible, [](const Candidate& x) { return x.used; });
    // All taken in is always possible: the report is never above them.
    const Candidate& chosen = nearest ? *nearest : *least;
    Reading out;
    out.count = c;
    out.used = std::max(0.0, chosen.used);
    if (!nearest) out.used = std::min(out.used, most);  // counted faster than time passed
    for (size_t g = 0; g < groups.size(); ++g)
        for (int j = 0; j < chosen.taken[g]; ++j) out.takenIn << groups[g].at(j);
    std::sort(out.takenIn.begin(), out.takenIn.end());
    return out;
}

}  // namespace countreading
