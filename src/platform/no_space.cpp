/*
 * Counts writes that failed for lack of room and hands each one's path to the noSpace hook.
 */
#include "platform/no_space.h"

#include "platform/platform_hooks.h"

#include <cerrno>

namespace platform {

namespace {
quint64 notes = 0;
}

// ENOSPC is a full disk and EDQUOT a spent quota.
bool isNoSpaceError(int error) { return error == ENOSPC || error == EDQUOT; }

void noteNoSpace(const QString& path) {
    ++notes;
    platformHooks().noSpace(path);
}

quint64 noSpaceCount() { return notes; }

}  // namespace platform
