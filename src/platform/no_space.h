#pragma once
// Writes that fail because the disk has no room left (ENOSPC, a quota). The
// layer that made the write notes it here with the file it wrote; the notes
// are counted, so that a caller can tell whether its work failed for lack of
// room, and handed up through platformHooks().noSpace, where the operator is
// told once.

#include <QString>

namespace platform {
// The error number (errno) says that the disk, or the owner's quota, is full.
bool isNoSpaceError(int error);
void noteNoSpace(const QString& path);
// Notes made in this run; compare before and after a piece of work.
quint64 noSpaceCount();
}  // namespace platform
