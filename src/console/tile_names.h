#pragma once
// What tells the workstation places' names apart, for a tile too narrow for
// its whole name. Names of a console often share their start and end
// ("Workstation number 12 by the window"): elided in their middle they all
// read alike ("Workstati…he window"). Left out, what a name shares with the
// others marks its place with "…" and what remains ("…12…") is the name's
// own part, which differs between any two names that differ.

#include <QHash>
#include <QString>
#include <QStringList>

namespace tilenames {

// The start and end a name shares with others, left out of it, save the
// start of a name that keeps it (to tell its kind from another). An own part
// that is the name's start and does not fit keeps its start, rather than its
// first character and its end, where its end reads as another's does.
struct Shared {
    QString prefix, suffix;
    bool keepsStart = false;
    bool keepsOwnStart = false;
    bool operator==(const Shared&) const = default;
};

// For each of the names (empty ones are not counted), the longest start and
// the longest end it shares with any other of them, so that a console of
// several kinds of names ("Workstation number 12 by the window" beside
// "Gaming seat by the counter") still reads apart. Each is cut at a word's
// edge in both names (between a letter, a digit and any other character: a
// blank, a dash; between two Thai words, which are written without blanks)
// or, in a name of one word, between any two of its characters, never inside
// one drawn as one (a letter and its marks); each leaves both names at least
// a character of their own.
// Where names' own parts would still read alike, all but the kind of the most
// names among them (a kind: the names that share the same start and end)
// keep their start, and where even that reads alike, their whole name. An
// own part that is the name's start keeps its start when too wide
// (`keepsOwnStart`) where it shares more of its end than of its start with
// another own part ("Counterside…" beside "Centerside…"). A name that leaves
// out nothing is not in the result.
QHash<QString, Shared> sharedByName(const QStringList& names);

// The name without the shared start (unless it keeps it) and end, each left
// out marked by "…"; the name itself when it does not hold them.
QString ownPart(const QString& name, const Shared& shared);

}  // namespace tilenames
