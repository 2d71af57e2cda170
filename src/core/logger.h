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

namespace appinfo {
QString programName();      // the program's name (the log file, the language packs)
QString programVersion();   // major.minor.revision
QString programFolder();    // folder of the executable
}  // namespace appinfo
