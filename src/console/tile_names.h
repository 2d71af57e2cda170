#pragma once
// What tells the workstation places' names apart, for a tile too narrow for
// its whole name. Names of a console often share their start and end
// ("Workstation number 12 by the window"): elided in their middle they all
// read alike ("Workstati…he window"). Left out, what every name shares marks
// its place with "…" and what remains ("…12…") is the name's own part, which
// differs between any two names that differ.

#include <QString>
#include <QStringList>

namespace tilenames {

// The start and end that every name shares.
struct Shared {
    QString prefix, suffix;
    bool operator==(const Shared&) const = default;
};

// The longest start and the longest end that all the names share (empty
// names are not counted), each ending, or beginning, at a word's edge in
// every name (between a letter, a digit and any other character: a blank,
// a dash), and leaving every name at least one character of its own. Nothing
// for fewer than two different names.
Shared shared(const QStringList& names);

// The name without the shared start and end, each left out marked by "…";
// the name itself when it does not hold them.
QString ownPart(const QString& name, const Shared& shared);

}  // namespace tilenames
