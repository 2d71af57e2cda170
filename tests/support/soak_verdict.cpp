/*
 * Turns the soak's measurements into a verdict. beatGapSaid parses the simulators' heartbeat-gap
 * lines, tickGaps folds them into counts of distinct stalls, and growthOfLoad fits a least-squares
 * line to the per-minute RSS samples. missed then checks the filled Figures against the header's
 * goal constants, giving one line per failed goal. A caller parses the lines first and stores the
 * results of tickGaps and growthOfLoad in Figures before calling missed.
 */
#include "support/soak_verdict.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace soak {

std::optional<BeatGap> beatGapSaid(const QString& line) {
    static const QRegularExpression said(
        QStringLiteral("^SIM-\\d+: heartbeat gap (\\d+) ms at (\\d+)(?:, sent (?:at least )?(\\d+) ms apart)?"));
    const auto m = said.match(line);
    if (!m.hasMatch()) return std::nullopt;
    const int read = m.captured(1).toInt();
    return BeatGap{m.captured(2).toLongLong(), read, m.hasCaptured(3) ? m.captured(3).toInt() : read};
}

TickGaps tickGaps(std::vector<BeatGap> seen) {
    // Sorting by end time puts the reports of one stall from many workstations next to each other,
    // so the 400 ms window compares neighbours.
    std::sort(seen.begin(), seen.end(), [](const BeatGap& a, const BeatGap& b) { return a.endMs < b.endMs; });
    constexpr qint64 kSameStallMs = 400;
    // With kMaxTickGapS at 0.75 s this gives 750 ms.
    constexpr int kOverMs = static_cast<int>(kMaxTickGapS * 1000);
    TickGaps g;
    // Half the minimum leaves room for endMs minus it without overflow, so the first gap always
    // falls outside the window.
    qint64 lastStall = std::numeric_limits<qint64>::min() / 2;
    qint64 lastLateRead = lastStall;
    for (const BeatGap& gap : seen) {
        g.longestS = std::max(g.longestS, gap.sentMs / 1000.0);
        g.longestReadS = std::max(g.longestReadS, gap.readMs / 1000.0);
        g.mostAddedS = std::max(g.mostAddedS, (gap.readMs - gap.sentMs) / 1000.0);
        // A stall's reports end within moments of its first.
        if (gap.sentMs > kOverMs && gap.endMs - lastStall > kSameStallMs) {
            ++g.over;
            lastStall = gap.endMs;
        } else if (gap.sentMs <= kOverMs && gap.readMs > kOverMs && gap.endMs - lastLateRead > kSameStallMs) {
            ++g.lateReads;
            lastLateRead = gap.endMs;
        }
    }
    return g;
}

std::optional<Growth> growthOfLoad(const std::vector<double>& rss) {
    // With 50 samples the window is 20 and uses the last 21 samples. With 10 samples it is 5,
    // using the last 6. Zero or one sample gives 0 and no result.
    const int window = std::min<int>(kGrowthWindowMinutes, static_cast<int>(rss.size()) / 2);
    if (window <= 0) return std::nullopt;
    // x: the minute within the window (0 … window), y: the RSS then.
    const auto first = rss.end() - window - 1;
    double meanY = 0;
    for (auto it = first; it != rss.end(); ++it) meanY += *it;
    meanY /= window + 1;
    const double meanX = window / 2.0;
    double sxy = 0, sxx = 0;
    for (int x = 0; x <= window; ++x) {
        sxy += (x - meanX) * (first[x] - meanY);
        sxx += (x - meanX) * (x - meanX);
    }
    // sxx is positive, since a window of at least 1 gives two or more distinct x values.
    const double slope = sxy / sxx;
    // The slope times the window is the fitted rise across it: 0.05 MB a minute over 20 minutes
    // gives 1 MB.
    return Growth{slope * window, slope, window};
}

QStringList missed(const Figures& f) {
    QStringList out;
    const auto miss = [&out](bool failed, const QString& what) {
        if (failed) out << what;
    };
    miss(f.sessions == 0, QStringLiteral("no session was given"));
    miss(f.refusedSessions > 0, QStringLiteral("%1 session requests refused").arg(f.refusedSessions));
    miss(f.droppedLinks > 0, QStringLiteral("%1 links dropped by the server").arg(f.droppedLinks));
    miss(f.failedConnects > 0, QStringLiteral("%1 connections could not be made").arg(f.failedConnects));
    miss(f.missingRows > 0, QStringLiteral("%1 sessions missing from the journal").arg(f.missingRows));
    miss(f.openRows > 0, QStringLiteral("%1 sessions not closed").arg(f.openRows));
    miss(f.untoldRows > 0, QStringLiteral("%1 session rows the workstations were not told of").arg(f.untoldRows));
    miss(f.wrongIncome > 0, QStringLiteral("%1 sessions with wrong income rows").arg(f.wrongIncome));
    miss(f.emptySessions > 0, QStringLiteral("%1 sessions booked without their time or amount").arg(f.emptySessions));
    miss(f.namelessRows > 0, QStringLiteral("%1 session rows without a workstation name").arg(f.namelessRows));
    miss(f.elsewhereRows > 0,
         QStringLiteral("%1 sessions booked under another workstation than the one told").arg(f.elsewhereRows));
    miss(f.sharedSessionIds > 0,
         QStringLiteral("%1 session ids told to more than one workstation").arg(f.sharedSessionIds));
    miss(f.unfinishedStations > 0,
         QStringLiteral("%1 workstations never finished their round").arg(f.unfinishedStations));
    miss(f.deadSimulators > 0, QStringLiteral("%1 simulators died").arg(f.deadSimulators));
    miss(f.tickGaps.over > 0, QStringLiteral("%1 gaps between state ticks over %2 s as the program sent them (longest %3 s)")
                                  .arg(f.tickGaps.over)
                                  .arg(kMaxTickGapS)
                                  .arg(f.tickGaps.longestS, 0, 'f', 2));
    miss(!f.integrityOk, QStringLiteral("the database's integrity check failed"));
    miss(!f.endFault.isEmpty(), QStringLiteral("the program did not end cleanly on SIGTERM: ") + f.endFault);
    // From 60 minutes of load on, a missing growth figure fails as well.
    if (f.loadMinutes >= kGrowthRunMinutes)
        miss(!f.growthMb || *f.growthMb >= kMaxGrowthMb,
             QStringLiteral("RSS grew %1 MB over the last minutes of the load (goal: under %2 MB)")
                 .arg(f.growthMb ? QString::number(*f.growthMb, 'f', 2) : QStringLiteral("?"))
                 .arg(kMaxGrowthMb));
    // From 20 minutes of load on, the fall in memory after the rest and the open-file count are
    // judged too.
    if (f.loadMinutes >= kLongRunMinutes) {
        const double fall = f.peakMb - f.afterRestMb;
        miss(fall < kMinFallMb, QStringLiteral("RSS %1 MB below the peak after the rest (goal: at least %2 MB)")
                                    .arg(fall, 0, 'f', 1)
                                    .arg(kMinFallMb));
        miss(f.openFilesAfter > f.openFilesBefore,
             QStringLiteral("%1 open files after the rest, %2 before the load").arg(f.openFilesAfter).arg(f.openFilesBefore));
    }
    return out;
}

}  // namespace soak
