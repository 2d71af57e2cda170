#pragma once
// What the operating-system layers need of the layers above them. The
// start-up sets the real ones; until then a hook does nothing, so the
// platform layers run, and are tested, on their own.

#include <QString>
#include <functional>

namespace platform {

struct PlatformHooks {
    // One entry of the program's own in its log file (never held back by a
    // workstation's share); false when it was not written.
    std::function<bool(const QString& text)> writeLog;
    // A write into the file at `path` failed for lack of room on its disk
    // (see no_space.h).
    std::function<void(const QString& path)> noSpace;
};

PlatformHooks& platformHooks();
// Back to the defaults (tests).
void resetPlatformHooks();

}  // namespace platform
