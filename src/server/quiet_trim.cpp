#include "server/quiet_trim.h"

#include "core/clock.h"
#include "platform/freed_memory.h"

std::function<void()>& QuietTrim::giveBack() {
    static std::function<void()> hook = platform::giveBackFreedMemory;
    return hook;
}

void QuietTrim::tick(bool sessionsHeld) {
    if (sessionsHeld) {
        sessionsRan_ = true;
        return;
    }
    if (!sessionsRan_) return;
    // Within a minute of the last hand-back the quiet moment waits: the
    // hand-back comes at its first tick after the minute, or at the next
    // quiet moment when sessions run again meanwhile.
    const qint64 now = appclock::monotonicMs();
    if (givenBack_ && now - lastMs_ < kMinIntervalMs) return;
    sessionsRan_ = false;
    givenBack_ = true;
    lastMs_ = now;
    if (giveBack()) giveBack()();
}
