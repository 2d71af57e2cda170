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

// What one source outside the program (a workstation, known by its address)
// may write to the log: kLinesPerMinute lines in a minute counted from its
// first line, the rest left out and counted. When that minute is over, one
// line says how many were left out, and the next line starts a new minute.
// The program's own lines and those of other sources are never held back, so
// that a workstation flooding the link with failing messages or texts past
// its full box cannot fill the disk and keep everyone else from the log.
namespace logbudget {
inline constexpr int kLinesPerMinute = 100;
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
// Writes now the line of every source that had lines left out (the shutdown).
void flush();
// Forgets every source (tests).
void reset();
}  // namespace logbudget

namespace appinfo {
QString programName();      // the program's name (the log file, the language packs)
QString programVersion();   // major.minor.revision
QString programFolder();    // folder of the executable
}  // namespace appinfo
