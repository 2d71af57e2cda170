#pragma once
// The log file: one plain text file, appended line by line, no levels, no
// rotation.

#include <QString>
#include <optional>

namespace modGlobalFunctions {
// Appends one entry (after the header when no file exists yet); an entry is
// one line, line breaks in the text are written as \r and \n, and one that
// follows a line a full disk cut starts on a line of its own. An empty path
// means strLogFilePath, or the program's folder when that is empty too. The
// file stays open between lines; it is opened anew when the path changes or
// the file at the path is no longer the one open (deleted, moved away). A
// line that finds no descriptor free to open the file with waits, in order,
// until one is (1 MiB of lines at most; past that they are counted and a
// line says how many). A file that cannot be written shows one failure
// box per path and run, once the event loop is reached again (never inside
// the caller's work); the line is lost and nothing is reported further.
// Inside a logbudget::Scope the line is the scope's source's; false when
// its share held it back.
bool subWriteLog(const QString& text, const QString& path = {});
// A line the program says of itself (a failure of its own, a notice given
// once a run): never held back, whoever's input led to it. False only when
// the file could not take it.
bool subWriteOwnLog(const QString& text);
QString funGetTimeStamp();             // UTC, yyMMdd.HHmmss.fff
// Outside text (a workstation's names, messages, payloads) as a log line
// carries it: cut to its first kLogTextLimit characters, the cut said.
inline constexpr qsizetype kLogTextLimit = 300;
QString funLogText(const QString& outside);
void subDebugTrace(const QString& text);
}  // namespace modGlobalFunctions

// What the connections of the workstations may write to the log. Three kinds
// of line: the program's own (never held back), and the lines a connection
// causes by its input or its life (failures of its messages, the texts of
// its boxes, the events echoed with -l, its close), counted against its
// source: its address, and whether it had named itself (a workstation
// sends its names as soon as it is connected; a peer that only floods
// seldom does). One source: kLinesPerMinute lines and kSourceBytesPerMinute
// bytes in a minute counted from its first line. The sources that named
// themselves share kAllBytesPerMinute bytes in a minute counted from the
// first line of any, and so do those that did not: a flood of connections
// that never name themselves, from one address or many, spends its own
// share and never the workstations'. What is past a share is left out and
// counted; when the minute is over one line says how many were left out
// (of the source, or of a share, with the addresses that lost most), and
// the next line starts a new minute. The bytes are those the lines take in
// the file (logwriter::entrySize).
//
// A customer's text that a box took, of a connection that has named itself,
// draws first on a reserve of that connection's own, before its address's
// and the share's. The reserves together are one pool, filling at
// kPoolBytesPerMinute bytes a minute (its minute counted from the first
// line of any); each named
// connection's share of it is the pool divided by the places, or by the
// named connections held when they are more, at most
// kReserveBytesPerMinute, so that the shares never add up above the pool.
// A connection's share is its own, which no other connection's line takes:
// a text within its share is written as it comes, whatever the others
// flood. The pool's minute counts what the reserves drew and holds at most
// two minutes' pool (what they can hold when it begins, and fill in it).
// A share fills from the connection's naming at that rate, in bytes, up to
// a minute's share (or the text it owes first, when that is longer): what
// a line leaves of it is carried to the next. A text that none of them has
// room for waits, in its connection's order, and is written when they have
// room (looked at each second, and first thing in each of the pool's
// minutes), or at the orderly end (flush). At most kOwedBytesPerConnection
// bytes of a connection's texts wait, and kClosedOwedBytes of the
// connections that have closed together; a text past them is left out, and
// the pool's minute line names its connection with its workstation.
namespace logbudget {
inline constexpr int kLinesPerMinute = 100;
inline constexpr qint64 kSourceBytesPerMinute = 64 * 1024;
inline constexpr qint64 kAllBytesPerMinute = 256 * 1024;
inline constexpr qint64 kWindowMs = 60000;
inline constexpr qint64 kReserveBytesPerMinute = 64 * 1024;
inline constexpr qint64 kPoolBytesPerMinute = 1024 * 1024;
inline constexpr qint64 kOwedBytesPerConnection = 128 * 1024;
inline constexpr qint64 kClosedOwedBytes = kPoolBytesPerMinute;
// A named connection's share of the pool a minute, with the places and the
// named connections held there are now.
qint64 reserveShare();
// The connection has named itself (idempotent): its share fills from now.
void openShare(quint64 connection);
// The connection has closed: its share fills no more; what it owes still
// waits, and what it has left serves its boxes folded within a minute.
void closeShare(quint64 connection);
// Writes what waits as far as the shares have room now (each second, and
// tests that move the clock).
void writeOwed();
// The texts that wait for their shares (tests).
int owedTexts();
// The addresses a share's minute line names (those that lost most), and
// the most addresses it counts apart in a minute.
inline constexpr int kNamedInMinuteLine = 5;
inline constexpr int kCountedApart = 1024;

// Whose lines: a connection's address and whether it had named itself. An
// empty address: the program's own. `reserve`: the connection
// (clsWorkstation::Connection) whose reserve the lines draw on first, for a
// customer's text of a named connection; 0 for any other. `who`: that
// connection as the log names it, for the line of the texts left out.
struct Source {
    QString address;
    bool named = false;
    quint64 reserve = 0;
    QString who = {};
    bool operator==(const Source&) const = default;
};

// While a scope stands, the lines written from the event-loop level it was
// made at count against its source. A box opened meanwhile runs a nested
// event loop: what other handlers and timers write from there is not this
// source's.
class Scope {
public:
    explicit Scope(Source source);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    friend Source current();
    friend class Group;
    friend bool admitted(const QString& text);
    // The scope whose lines are written now; null for the program's own.
    static const Scope* standing();
    Source source_;
    int level_;
    const Scope* outer_;
    // While a group holds its lines together: whether its first line was
    // admitted (none yet: empty).
    mutable bool grouped_ = false;
    mutable std::optional<bool> groupAdmitted_;
};
// Lines that tell one thing only together (a failure, the line that names
// the connection it came from, the message it failed on): the first line
// written while the group stands decides for the rest, which are counted
// all the same, so that the budget never cuts inside them. A group the
// failure is raised out of (ended by an exception) goes on for the lines
// its scope writes until the scope ends: the caller's report of the same
// failure belongs to it.
class Group {
public:
    Group();
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

private:
    const Scope* scope_;  // the scope whose lines it holds; null: the program's own
    bool began_ = false;  // not nested in a group of the same scope
    int uncaught_;
};
// The program's own lines while it stands (the shutdown), whoever's input
// led there.
class Own : public Scope {
public:
    Own() : Scope(Source{}) {}
};
// The source the lines written now count against; an empty address for the
// program's own.
Source current();
// The orderly end: writes every text that waits for its share, then the
// line of every source, and of each share, that had lines left out.
void flush();
// Whether a line of `text` is written now, counted against the source of
// the scope that stands (subWriteLog asks).
bool admitted(const QString& text);
// Forgets every source (tests).
void reset();
}  // namespace logbudget

namespace appinfo {
QString programName();      // the program's name (the log file, the language packs)
QString programVersion();   // major.minor.revision
QString programFolder();    // folder of the executable
}  // namespace appinfo
