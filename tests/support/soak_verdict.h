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
// The growth is judged from a load of an hour on: the database's page cache
// (`cache_size`, 16 MB) fills with the growing journals over the first forty
// minutes or so of a café's load, and a shorter load's last minutes see it
// fill, however flat the rest of the memory is.
inline constexpr int kGrowthRunMinutes = 60;
inline constexpr int kGrowthWindowMinutes = 20;  // those last minutes (of a shorter load: its last half)
inline constexpr double kMinFallMb = 8;    // RSS below the load's peak at the end of the rest
inline constexpr double kMaxTickGapS = 0.75;  // between two state ticks (500 ms apart), seen as heartbeats

// The gaps between heartbeats the workstations saw, each stall once. The
// program's are the gaps between the moments its heartbeats reached the
// workstations' sockets (on the loopback, the moments it sent them); the
// simulators' own delay in reading them is told apart.
struct TickGaps {
    int over = 0;             // stalls of the program: ticks sent more than kMaxTickGapS apart
    double longestS = 0;      // the longest gap as sent (0: none long enough to be said)
    int lateReads = 0;        // gaps over kMaxTickGapS as read only: the workstations' own delay
    double longestReadS = 0;  // the longest gap as the workstations read the heartbeats
    double mostAddedS = 0;    // the most the workstations' delay added to a gap (read less sent)
};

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
    int elsewhereRows = 0;  // told sessions whose row names another workstation
    bool integrityOk = true;
    // The program from outside.
    std::optional<double> growthMb;  // over the last minutes of the load; none when too short to tell
    double peakMb = 0;               // during the load
    double afterRestMb = 0;          // at the end of the rest
    int openFilesBefore = 0;
    int openFilesAfter = 0;          // at the end of the rest
    QString endFault;                // how the program did not end with code 0 on SIGTERM (empty: it did)
};

// What the run missed, one line each; empty when it passed.
QStringList missed(const Figures& f);

// A gap between two heartbeats on one connection, as the workstation
// simulator says it (tools/beat_clock.h): "SIM-101: heartbeat gap 812 ms at
// 1700000000000, sent 700 ms apart", or "… sent at least 1000 ms apart (the
// longest of 4 gaps)" when the arrivals of the heartbeats between two known
// ones were only bounded (the least their longest gap can be). A line
// without the sent gap takes the read one for it.
struct BeatGap {
    qint64 endMs = 0;  // when the last heartbeat arrived, ms since the epoch
    int readMs = 0;    // as the workstation read them
    int sentMs = 0;    // as the program sent them (at least)
};
std::optional<BeatGap> beatGapSaid(const QString& line);

// The gaps every workstation saw, each stall counted once: every workstation
// connected then sees the same stall of the program (and every workstation of
// a simulator that simulator's), ending within moments.
TickGaps tickGaps(std::vector<BeatGap> seen);

// The growth of the program's memory over the last minutes of the load, from
// its RSS at the end of each minute of it (MB): the slope of the
// least-squares line through every sample of the window, times the window's
// length, so that no single sample (taken in a burst, or just after a
// hand-back) makes it. None when the load had fewer than two minutes.
struct Growth {
    double mb = 0;           // over the window
    double perMinuteMb = 0;  // the slope
    int minutes = 0;         // the window: the last 20 minutes, or the last half of a shorter load
};
std::optional<Growth> growthOfLoad(const std::vector<double>& rssEachMinuteMb);
}  // namespace soak
