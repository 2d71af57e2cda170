#include "console/tile_names.h"

#include <QSet>
#include <algorithm>

namespace tilenames {

namespace {
constexpr QChar kMark(0x2026);  // …

int kind(QChar c) {
    if (c.isDigit()) return 1;
    if (c.isLetter() || c.isMark()) return 2;
    return 3;
}

// Position i of the name lies at a word's edge: its start, its end, or
// between characters of different kinds.
bool edge(const QString& name, qsizetype i) {
    return i <= 0 || i >= name.size() || kind(name.at(i - 1)) != kind(name.at(i));
}
}  // namespace

Shared shared(const QStringList& names) {
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& name : names)
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            distinct << name;
        }
    if (distinct.size() < 2) return {};
    const QString& first = distinct.first();

    // The start: common to all, at an edge in each, shorter than each.
    qsizetype start = first.size();
    for (const QString& name : distinct) {
        qsizetype i = 0;
        while (i < start && i < name.size() && name.at(i) == first.at(i)) ++i;
        start = i;
    }
    const auto startFits = [&](qsizetype n) {
        return std::all_of(distinct.begin(), distinct.end(), [n](const QString& name) { return n < name.size() && edge(name, n); });
    };
    while (start > 0 && !startFits(start)) --start;

    // The end, of what the start leaves: common to all, at an edge in each,
    // leaving each a character of its own.
    qsizetype end = first.size() - start;
    for (const QString& name : distinct) {
        qsizetype i = 0;
        while (i < end && i < name.size() - start && name.at(name.size() - 1 - i) == first.at(first.size() - 1 - i)) ++i;
        end = i;
    }
    const auto endFits = [&](qsizetype n) {
        return std::all_of(distinct.begin(), distinct.end(),
                           [n, start](const QString& name) { return start + n < name.size() && edge(name, name.size() - n); });
    };
    while (end > 0 && !endFits(end)) --end;
    return {first.left(start), first.right(end)};
}

QString ownPart(const QString& name, const Shared& shared) {
    const qsizetype start = shared.prefix.size(), end = shared.suffix.size();
    if ((start == 0 && end == 0) || start + end >= name.size() || !name.startsWith(shared.prefix) || !name.endsWith(shared.suffix))
        return name;
    return (start > 0 ? QString(kMark) : QString()) + name.mid(start, name.size() - start - end) +
           (end > 0 ? QString(kMark) : QString());
}

}  // namespace tilenames
