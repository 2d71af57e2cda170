/*
 * Tracks the quiet spell after activity on each state tick and hands freed memory back once,
 * through a replaceable hook.
 */
#include "server/quiet_trim.h"

#include "core/clock.h"
#include "platform/freed_memory.h"

#include <utility>

std::function<void()>& QuietTrim::giveBack() {
    static std::function<void()> hook = platform::giveBackFreedMemory;
    return hook;
}

void QuietTrim::tick(bool sessionsHeld, int links) {
    const qint64 now = appclock::monotonicMs();
    const bool linksChanged = std::exchange(links_, links) != links;
    if (sessionsHeld || linksChanged) {
        stirred_ = true;
        lastStirMs_ = now;
        return;
    }
    // Clearing stirred_ before the call keeps each quiet spell to a single hand-back.
    if (!stirred_ || now - lastStirMs_ < kQuietMs) return;
    stirred_ = false;
    if (giveBack()) giveBack()();
}
