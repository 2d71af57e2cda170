#include "server/count_reading.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace countreading {

namespace {
// Day numbers compared after sums: a difference below this (a tenth of a
// millisecond) is none.
constexpr double kNoise = 1e-9;
}  // namespace

Reading read(double count, double countedAt, const QList<double>& pending, double reported, double now) {
    double ceiling = count;
    for (const double t : pending) ceiling += t;
    const double c = std::clamp(reported, 0.0, ceiling);
    const double passed = std::max(0.0, now - countedAt);
    // Reading k: the first k pending sales taken in, u(k) = count + their
    // time - c used. Impossible below 0; plausible up to the time passed.
    std::optional<Reading> fewest, nearest;
    double sold = 0;
    for (qsizetype k = 0; k <= pending.size(); ++k) {
        if (k > 0) sold += pending.at(k - 1);
        const double used = count + sold - c;
        if (used < -kNoise) continue;
        const Reading r{static_cast<int>(k), std::max(0.0, used), c};
        if (!fewest) fewest = r;
        if (used <= passed + kReportSlack &&
            (!nearest || std::abs(used - passed) < std::abs(nearest->used - passed)))
            nearest = r;
    }
    return nearest ? *nearest : *fewest;
}

}  // namespace countreading
