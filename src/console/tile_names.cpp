#include "console/tile_names.h"

#include <QList>
#include <QSet>
#include <QTextBoundaryFinder>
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

// A name and the places where it may be cut: at a word's edge, or between
// two words of a script written without blanks (Thai, whose words the
// system's dictionary finds); in a name of one word, between any two
// characters; never inside what is drawn as one character (a letter and its
// marks, a pair of surrogates).
struct Name {
    QString text;
    QList<bool> cuts;  // by position, 0 to the name's length

    explicit Name(const QString& name) : text(name), cuts(name.size() + 1, false) {
        QList<bool> words(name.size() + 1, false);
        QTextBoundaryFinder dictionary(QTextBoundaryFinder::Word, name);
        for (qsizetype i = dictionary.position(); i >= 0; i = dictionary.toNextBoundary()) words[i] = true;
        bool inner = false;
        for (qsizetype i = 0; i <= name.size(); ++i) {
            words[i] = words[i] || edge(name, i);
            inner = inner || (words[i] && i > 0 && i < name.size());
        }
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
        for (qsizetype i = graphemes.position(); i >= 0; i = graphemes.toNextBoundary()) cuts[i] = !inner || words[i];
    }
};

// How many characters a and b share at their start, and at their end.
qsizetype commonHead(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a.at(n) == b.at(n)) ++n;
    return n;
}

qsizetype commonTail(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n)) ++n;
    return n;
}

// The length of the text's first character as drawn (a letter and its marks).
qsizetype firstCharacter(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    return std::max<qsizetype>(1, graphemes.toNextBoundary());
}

// The longest start that a shares with b, cut where both may be, leaving
// each a character.
qsizetype sharedStart(const Name& a, const Name& b) {
    qsizetype n = std::min(commonHead(a.text, b.text), std::min(a.text.size(), b.text.size()) - 1);
    while (n > 0 && !(a.cuts.at(n) && b.cuts.at(n))) --n;
    return n;
}

// The longest end that a shares with b, at most `room` characters long,
// cut where both may be, leaving b a character.
qsizetype sharedEnd(const Name& a, const Name& b, qsizetype room) {
    const qsizetype as = a.text.size(), bs = b.text.size();
    qsizetype n = std::min(commonTail(a.text, b.text), std::min(room, bs - 1));
    while (n > 0 && !(a.cuts.at(as - n) && b.cuts.at(bs - n))) --n;
    return n;
}
}  // namespace

QHash<QString, Shared> sharedByName(const QStringList& names) {
    QList<Name> distinct;
    QSet<QString> seen;
    for (const QString& name : names)
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            distinct.append(Name(name));
        }
    const qsizetype count = distinct.size();

    // What each name shares with any other: the longest start, then the
    // longest end of what the start leaves, a character left between.
    QList<Shared> full(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Name& name = distinct.at(i);
        qsizetype start = 0, end = 0;
        for (qsizetype j = 0; j < count; ++j)
            if (j != i) start = std::max(start, sharedStart(name, distinct.at(j)));
        const qsizetype room = name.text.size() - start - 1;
        for (qsizetype j = 0; j < count; ++j)
            if (j != i) end = std::max(end, sharedEnd(name, distinct.at(j), room));
        full[i] = {name.text.left(start), name.text.right(end)};
    }

    // Names left out against different names may come to the same own part
    // ("Upstairs PC 1 by the stairs" and "Downstairs seat 1 at the back",
    // both "…1…"): the kinds of fewer names among them keep their start
    // ("Downstairs seat 1…"), which tells the kinds apart, and, where even
    // that reads alike, their whole name, until every own part differs, as
    // the whole names do. The kind of the most names keeps its own part:
    // raised with the others, 100 places "Workstation number N by the
    // window" read "W…1…" for 11 to 91 in a compact tile beside 50
    // "Downstairs seat N at the back", and one place renaming itself to such
    // a name every second changed the text of every tile with it. Every name
    // that leaves out the same start and end leaves out as much as the
    // others, so that a kind reads alike throughout. (With its start kept, a
    // name too wide even so shows the start's first character and its end,
    // where it is told apart: "W…10…"; with its end kept, the names of
    // places 1 and 10 both read "…1…ow" in a compact tile.)
    const auto kindOf = [&](qsizetype i) { return full.at(i).prefix + QChar(0) + full.at(i).suffix; };
    QHash<QString, qsizetype> namesOfKind;
    for (qsizetype i = 0; i < count; ++i) ++namesOfKind[kindOf(i)];
    QHash<QString, int> level;  // by kind: 0: the start and the end left out, 1: the end, 2: nothing
    const auto leftOut = [&](qsizetype i) {
        const int l = level.value(kindOf(i));
        Shared shared = l < 2 ? full.at(i) : Shared{};
        shared.keepsStart = l == 1 && !shared.prefix.isEmpty();
        return shared;
    };
    for (bool again = true; again;) {
        again = false;
        QHash<QString, QList<qsizetype>> byOwnPart;
        for (qsizetype i = 0; i < count; ++i) byOwnPart[ownPart(distinct.at(i).text, leftOut(i))].append(i);
        QSet<QString> raised;
        for (const QList<qsizetype>& alike : std::as_const(byOwnPart)) {
            if (alike.size() < 2) continue;
            // The names of one kind differ in their own parts: those alike
            // are of different kinds. The first of the most names keeps its
            // own part, unless no other can leave out less.
            QString kept;
            for (qsizetype i : alike)
                if (level.value(kindOf(i)) < 2 && (kept.isNull() || namesOfKind.value(kindOf(i)) > namesOfKind.value(kept)))
                    kept = kindOf(i);
            const bool othersRise =
                std::any_of(alike.cbegin(), alike.cend(), [&](qsizetype i) { return kindOf(i) != kept && level.value(kindOf(i)) < 2; });
            for (qsizetype i : alike)
                if (kindOf(i) != kept || !othersRise) raised.insert(kindOf(i));
        }
        for (const QString& kind : std::as_const(raised))
            if (int& l = level[kind]; l < 2) {
                ++l;
                again = true;
            }
    }
    // An own part that is the name's start and does not fit keeps its first
    // character and as much of its end as fits ("D…12…"). Where its end is
    // what it shares with another own part that begins alike, letter for
    // letter, that reads alike ("Counterside…" and "Centerside…" both
    // "C…de…"): it keeps its start instead ("Count…", "Cente…"), where it
    // shares less.
    QList<QString> own(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Shared shared = leftOut(i);
        own[i] = distinct.at(i).text.mid(shared.keepsStart ? 0 : shared.prefix.size()).chopped(shared.suffix.size());
    }
    QHash<QString, Shared> result;
    for (qsizetype i = 0; i < count; ++i) {
        Shared shared = leftOut(i);
        if (shared.prefix.isEmpty() && !shared.suffix.isEmpty()) {
            const qsizetype first = firstCharacter(own.at(i));
            qsizetype byStart = 0, byEnd = 0;
            for (qsizetype j = 0; j < count; ++j) {
                if (j == i) continue;
                const qsizetype head = commonHead(own.at(i), own.at(j));
                byStart = std::max(byStart, head);
                // The first character, kept with the end, tells apart those
                // that do not begin alike.
                if (head >= first) byEnd = std::max(byEnd, commonTail(own.at(i), own.at(j)));
            }
            shared.keepsOwnStart = byStart < byEnd;
        }
        if (shared != Shared{}) result.insert(distinct.at(i).text, shared);
    }
    return result;
}

QString ownPart(const QString& name, const Shared& shared) {
    const qsizetype start = shared.prefix.size(), end = shared.suffix.size();
    if ((start == 0 && end == 0) || start + end >= name.size() || !name.startsWith(shared.prefix) || !name.endsWith(shared.suffix))
        return name;
    if (shared.keepsStart) return end > 0 ? name.chopped(end) + kMark : name;
    return (start > 0 ? QString(kMark) : QString()) + name.mid(start, name.size() - start - end) +
           (end > 0 ? QString(kMark) : QString());
}

}  // namespace tilenames
