/*
 * Keeps four values in a text hive file whose sections are bracketed lines and whose values are
 * lines of the form "name"=value. writeCafeValues reads the lines, puts each value into its
 * section (replacing the old line or inserting a new one) and writes everything back.
 * eraseCafeValues drops every line naming one of the four, in any section. readCafeValues parses
 * them back as optionals, and cafeValuesDiffer turns each mismatch into a message. Flags are
 * stored as dword hex and ratios as quoted decimals; a file that is missing or cannot be read
 * counts as having no lines.
 */
#include "cafe_hive.h"

#include <QFile>
#include <QStringList>

namespace fuzzlink {

namespace {

const QString kConstants = QStringLiteral("Constants");
const QString kRatios = QStringLiteral("Time ratios");
const QString kCardKeeps = QStringLiteral("srvCrdKeepCredit");
const QString kMemberKeeps = QStringLiteral("srvCliKeepCredit");
const QString kOffPeak = QStringLiteral("Off peak ratio");
const QString kDisconnected = QStringLiteral("Disconnected/connected");

bool isSection(const QString& line) { return line.startsWith(u'[') && line.endsWith(u']'); }

bool isSection(const QString& line, const QString& section) {
    // Section names are matched without their brackets and without regard to case.
    return isSection(line) && line.mid(1, line.size() - 2).compare(section, Qt::CaseInsensitive) == 0;
}

// The part after "=" of the value line of `name`, none when it is another's.
std::optional<QString> valueOf(const QString& line, const QString& name) {
    // The head includes the closing quote and "=", so one name cannot match a longer name that
    // starts with it.
    const QString head = u'"' + name + QStringLiteral("\"=");
    if (!line.startsWith(head, Qt::CaseInsensitive)) return std::nullopt;
    return line.mid(head.size());
}

// true gives "dword:00000001" and false gives "dword:00000000".
QString dword(bool v) { return QStringLiteral("dword:%1").arg(v ? 1 : 0, 8, 16, QLatin1Char('0')); }
// decimal(100) gives "100" with its quotes.
QString decimal(qint16 v) { return QStringLiteral("\"%1\"").arg(v); }

QStringList linesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    return lines;
}

// Only the first section with a matching header is searched, up to the next header. An existing
// value line is replaced in place; otherwise the new line goes after the section's last non-blank
// line, so blank lines that trail the section stay after it. Example: header at 3, values at 4 and
// 5, blank at 6 gives at = 6. Without the section, a blank line, the header and the value are
// appended.
void put(QStringList& lines, const QString& section, const QString& name, const QString& value) {
    const QString line = u'"' + name + QStringLiteral("\"=") + value;
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isSection(lines.at(i), section)) continue;
        at = i + 1;
        for (qsizetype j = i + 1; j < lines.size() && !isSection(lines.at(j)); ++j) {
            if (valueOf(lines.at(j), name)) {
                lines[j] = line;
                return;
            }
            if (!lines.at(j).trimmed().isEmpty()) at = j + 1;
        }
        break;
    }
    if (at < 0) {
        lines << QString() << u'[' + section + u']' << line;
        return;
    }
    lines.insert(at, line);
}

bool writeLines(const QString& hivePath, const QStringList& lines) {
    QFile f(hivePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A newline is added after the last line; the result is false only when the open or the write
    // fails.
    return f.write(lines.join(u'\n').toUtf8() + '\n') >= 0;
}

}  // namespace

bool writeCafeValues(const QString& hivePath, const CafeValues& v) {
    QStringList lines = linesOf(hivePath);
    put(lines, kConstants, kCardKeeps, dword(v.cardKeeps));
    put(lines, kConstants, kMemberKeeps, dword(v.memberKeeps));
    put(lines, kRatios, kOffPeak, decimal(v.offPeak));
    put(lines, kRatios, kDisconnected, decimal(v.disconnected));
    return writeLines(hivePath, lines);
}

bool eraseCafeValues(const QString& hivePath) {
    QStringList lines = linesOf(hivePath);
    // Lines naming any of the four names are removed wherever they are, whatever their section.
    lines.removeIf([](const QString& line) {
        for (const QString& name : {kCardKeeps, kMemberKeeps, kOffPeak, kDisconnected})
            if (valueOf(line, name)) return true;
        return false;
    });
    return writeLines(hivePath, lines);
}

StoredCafeValues readCafeValues(const QString& hivePath) {
    StoredCafeValues out;
    const auto number = [](const QString& stored, bool asDword) -> std::optional<qint32> {
        bool ok = false;
        if (asDword) {
            if (!stored.startsWith(QLatin1String("dword:"))) return std::nullopt;
            // The hex is read as unsigned and then cast, so "dword:ffffffff" reads as -1.
            const quint32 v = stored.mid(6).toUInt(&ok, 16);
            return ok ? std::optional<qint32>(qint32(v)) : std::nullopt;
        }
        if (stored.size() < 2 || !stored.startsWith(u'"') || !stored.endsWith(u'"')) return std::nullopt;
        const qint32 v = stored.mid(1, stored.size() - 2).toInt(&ok);
        return ok ? std::optional<qint32>(v) : std::nullopt;
    };
    QString section;
    // Lines before the first header belong to no section and are skipped; a later line of the same
    // name overrides an earlier one.
    for (const QString& line : linesOf(hivePath)) {
        if (isSection(line)) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const auto in = [&](const QString& s) { return section.compare(s, Qt::CaseInsensitive) == 0; };
        if (in(kConstants)) {
            if (const auto v = valueOf(line, kCardKeeps)) out.cardKeeps = number(*v, true);
            if (const auto v = valueOf(line, kMemberKeeps)) out.memberKeeps = number(*v, true);
        } else if (in(kRatios)) {
            if (const auto v = valueOf(line, kOffPeak)) out.offPeak = number(*v, false);
            if (const auto v = valueOf(line, kDisconnected)) out.disconnected = number(*v, false);
        }
    }
    return out;
}

QStringList cafeValuesDiffer(const CafeValues& meant, const StoredCafeValues& stored) {
    QStringList out;
    const auto check = [&out](const QString& what, qint32 expected, const std::optional<qint32>& found) {
        // A missing value is an empty optional, which never equals expected, so it is reported as
        // "none of its type". Flags are compared as 0 or 1, so a stored dword 2 differs from true.
        if (found == expected) return;
        out << QStringLiteral("the stored %1: set %2, the machine hive holds %3")
                   .arg(what)
                   .arg(expected)
                   .arg(found ? QString::number(*found) : QStringLiteral("none of its type"));
    };
    check(QStringLiteral("keep-credit constant of cards"), meant.cardKeeps ? 1 : 0, stored.cardKeeps);
    check(QStringLiteral("keep-credit constant of members"), meant.memberKeeps ? 1 : 0, stored.memberKeeps);
    check(QStringLiteral("off-peak ratio"), meant.offPeak, stored.offPeak);
    check(QStringLiteral("disconnected ratio"), meant.disconnected, stored.disconnected);
    return out;
}

}  // namespace fuzzlink
