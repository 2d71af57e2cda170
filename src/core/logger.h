#pragma once
// The log file: one plain text file, appended and closed line by line, no
// levels, no rotation.

#include <QString>

namespace modGlobalFunctions {
// Appends one entry (after the header when no file exists yet); an entry is
// one line, line breaks in the text are written as \r and \n, and one that
// follows a line a full disk cut starts on a line of its own. An empty path
// means strLogFilePath, or the program's folder when that is empty too. A file
// that cannot be written shows one failure box per path and run, once the
// event loop is reached again (never inside the caller's work); the line is
// lost and nothing is reported further.
void subWriteLog(const QString& text, const QString& path = {});
QString funGetTimeStamp();             // UTC, yyMMdd.HHmmss.fff
// Outside text (a workstation's names, messages, payloads) as a log line
// carries it: cut to its first kLogTextLimit characters, the cut said.
inline constexpr qsizetype kLogTextLimit = 300;
QString funLogText(const QString& outside);
void subDebugTrace(const QString& text);
}  // namespace modGlobalFunctions

// What the sources outside the program (workstations, each known by its
// address) may write to the log. One source: kLinesPerMinute lines and
// kSourceBytesPerMinute bytes in a minute counted from its first line; all
// sources together: kAllBytesPerMinute bytes in a minute counted from the
// first line of any. What is past either share is left out and counted; when
// the minute is over, one line says how many were left out (of the source,
// or of all), and the next line starts a new minute. The program's own lines
// are never held back, nor one source's by another until all of them
// together have written their share: a workstation flooding the link with
// failing messages or texts past its full box, or a peer that takes address
// after address, cannot fill the disk and keep the program from the log.
namespace logbudget {
inline constexpr int kLinesPerMinute = 100;
inline constexpr qint64 kSourceBytesPerMinute = 64 * 1024;
inline constexpr qint64 kAllBytesPerMinute = 256 * 1024;
inline constexpr qint64 kWindowMs = 60000;

// While a scope stands, the lines written from the event-loop level it was
// made at count against `source` (an empty source: the program's own).
// A box opened meanwhile runs a nested event loop: what other handlers and
// timers write from there is theirs, not this source's.
class Scope {
public:
    explicit Scope(QString source);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    friend QString current();
    QString source_;
    int level_;
    const Scope* outer_;
};
// The source the lines written now count against, empty for the program's own.
QString current();
// Writes now the line of every source, and of all together, that had lines
// left out (the shutdown).
void flush();
// Forgets every source (tests).
void reset();
}  // namespace logbudget

namespace appinfo {
QString programName();      // the program's name (the log file, the language packs)
QString programVersion();   // major.minor.revision
QString programFolder();    // folder of the executable
}  // namespace appinfo
