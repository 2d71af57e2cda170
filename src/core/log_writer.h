#pragma once
// The log file as the logger writes it: the entry's form, the header of a
// new file, and the file kept open between lines (opened anew when the path
// changes or the file at the path is no longer the one open). A line that
// finds no descriptor free to open the file with waits for one.

#include <QString>

namespace logwriter {
// Appends the entry of `text` to the file at `path` (empty: the setting, else
// the program's folder). False when the file could not take it; a line that
// waits for a free descriptor counts as written.
bool write(const QString& text, const QString& path);
// The bytes the entry of `text` takes in the file: its line with the
// program's name, version, time stamp and line end, what a share of the
// log counts (a short line is a third of it).
qint64 entrySize(const QString& text);
// The notes of a full disk (platform::noteNoSpace) the log made in this run,
// for its own lines the disk refused.
quint64 noSpaceCount();
// Writes what waits for a free descriptor, as far as one is free now: the
// shutdown, whose connections have closed, before the process ends.
void flush();
// Lines waiting for a free descriptor (tests).
int waiting();
// Closes the file (tests that remove its folder, the process end).
void close();
}  // namespace logwriter
