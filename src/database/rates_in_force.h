#pragma once
// How fast a count could fall and how dear post-paid play could be, as the
// café's workstations were told over time: the time ratios ("Off peak
// ratio", "Disconnected/connected", in memory) and the dearest post-paid
// tariff (the table recharges). Each change is kept with the moment it came
// into force and the moment it went out of it, in the database file
// (rates_in_force, a table of the program's own), so that a bound on what a
// session may book reads the fastest and dearest in force at any moment of
// the time it bounds, after a restart as before: a workstation counts and
// bills by what it was last sent, and an operator's change between the play
// and the resume must cost an honest customer nothing.
//
// A workstation is sent the rates as it is admitted and when the options
// are saved (every workstation connected then). So rates come into force as
// they are written (a workstation admitted next is sent them), and those
// they replace go out of force only once every workstation has been sent
// the new ones: at the options' Save, or as the database opens (a new run:
// every workstation connects again).

#include <QtGlobal>
#include <optional>

namespace ratesinforce {

struct Rates {
    qint16 offPeak = 100, disconnected = 100;  // whole percents
    // The dearest post-paid tariff: the largest price a day among the
    // tariffs offered post-paid, and the largest price of one; no price a
    // day while the café offers no post-paid tariff.
    std::optional<double> perDay;
    double price = 0;
    // How much faster than time a count may fall: the larger ratio as a
    // fraction, never below 1.
    double fastest() const;
    bool operator==(const Rates&) const = default;
};

// The rates in force now: the ratios in memory and the tariffs of the table.
Rates current();
// The table is made where it is missing (in the opening's checks).
void ensureTable();
// The database opened: its changes are read, and the rates now are noted as
// sent to every workstation.
void open(double now);
// A tariff was written (added, changed, deleted): the rates now in force
// are noted with `now` where they differ from the last noted; those before
// stay in force.
void written(double now);
// Every workstation connected now has been sent the rates (the options'
// Save): the rates now are noted where they differ from the last noted, and
// every earlier change goes out of force at `now`. What no session reads any
// more is dropped. A failure of either is logged, and the rates noted
// before stay in force.
void sentToAll(double now);
// The fastest ratios in force at any moment from `from` to now, and now:
// how fast a count may have fallen over that time.
double fastestSince(double from);
// The fastest ratios in force at any moment from `from` to `to`: a stretch
// read as of a moment before now (a report kept while a resume waited) is
// bounded by what was in force up to it, not by a change saved after it.
double fastestBetween(double from, double to);
// Each rate's fastest or dearest in force at any moment from `from` to now,
// and now: each ratio's largest, the largest price a day and price among
// the post-paid tariffs (no price a day when at no moment of it the café
// offered one).
Rates since(double from);

}  // namespace ratesinforce
