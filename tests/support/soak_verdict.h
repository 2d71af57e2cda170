#pragma once
// The verdict of the link's soak (bench/link_soak.cpp) over the figures it
// measured: apart from the soak, so that a test holds it to its goals without
// running one.

#include <QStringList>
#include <optional>
#include <vector>

namespace soak {
// A run of at least this many minutes of load is held to the memory and
// open-file goals too; a shorter one says too little about them.
inline constexpr int kLongRunMinutes = 20;
inline constexpr double kMaxGrowthMb = 2;  // RSS growth over the last minutes of the load
inline constexpr int kGrowthWindowMinutes = 20;  // those last minutes (of a shorter load: its last half)
inline constexpr double kMinFallMb = 8;    // RSS below the load's peak at the end of the rest
inline constexpr double kMaxTickGapS = 0.75;  // between two state ticks (500 ms apart), seen as heartbeats

// The gaps between heartbeats the workstations saw, each stall of the
// program once.
struct TickGaps {
    int over = 0;          // gaps longer than kMaxTickGapS
    double longestS = 0;   // the longest gap seen (0: none long enough to be said)
};

// A gap between two heartbeats on one connection, as the workstation
// simulator says it ("SIM-101: heartbeat gap 812 ms at 1700000000000").
struct BeatGap {
    qint64 endMs = 0;  // when it ended, ms since the epoch
    int gapMs = 0;
};
std::optional<BeatGap> beatGapSaid(const QString& line);

// The gaps every workstation saw, each stall of the program counted once:
// every workstation connected then sees the same one, ending within moments.
TickGaps tickGaps(std::vector<BeatGap> seen);

// The growth of the program's memory over the last minutes of the load,
// from its RSS at the end of each minute of it (MB); none when the load had
// fewer than two minutes.
struct Growth {
    double mb = 0;    // over the window
    int minutes = 0;  // the window: the last 20 minutes, or the last half of a shorter load
};
std::optional<Growth> growthOfLoad(const std::vector<double>& rssEachMinuteMb);

struct Figures {
    int loadMinutes = 0;  // the set time
    // What the workstations were told.
    int sessions = 0;
    int refusedSessions = 0;
    int droppedLinks = 0;    // closed by the server (a reconnect refused at the limit is one)
    int failedConnects = 0;  // connections that could not be made at all
    int sharedSessionIds = 0;    // session ids told to more than one workstation
    int unfinishedStations = 0;  // workstations whose script never ran to its end
    int deadSimulators = 0;      // simulators that ended on their own other than with 0
    TickGaps tickGaps;
    // The database against what they were told.
    int missingRows = 0;
    int openRows = 0;
    int untoldRows = 0;
    int wrongIncome = 0;
    int emptySessions = 0;  // told sessions whose row books no time (post-paid: or no amount)
    int namelessRows = 0;   // session rows of the load without a workstation name
    bool integrityOk = true;
    // The program from outside.
    std::optional<double> growthMb;  // over the last minutes of the load; none when too short to tell
    double peakMb = 0;               // during the load
    double afterRestMb = 0;          // at the end of the rest
    int openFilesBefore = 0;
    int openFilesAfter = 0;          // at the end of the rest
    bool endedCleanly = true;        // a program the soak started ended with code 0 on SIGTERM
};

// What the run missed, one line each; empty when it passed.
QStringList missed(const Figures& f);
}  // namespace soak
