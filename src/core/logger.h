#pragma once
// The log file: one plain text file, appended and closed line by line.

#include <QString>

namespace modGlobalFunctions {
// Appends one entry (after the header when the file is new). An empty path
// means strLogFilePath, or the program's folder when that is empty too.
void subWriteLog(const QString& text, const QString& path = {});
QString funGetTimeStamp();             // UTC, yyMMdd.HHmmss.fff
void subDebugTrace(const QString& text);
}  // namespace modGlobalFunctions

namespace appinfo {
QString programName();      // the executable's file name without extension
QString programVersion();   // major.minor.revision
QString programFolder();    // folder of the executable
}  // namespace appinfo
