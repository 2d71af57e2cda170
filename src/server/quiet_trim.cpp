#include "server/quiet_trim.h"

#include "platform/freed_memory.h"

std::function<void()>& QuietTrim::giveBack() {
    static std::function<void()> hook = platform::giveBackFreedMemory;
    return hook;
}

void QuietTrim::tick(bool sessionsHeld, int connected) {
    if (sessionsHeld || connected < connected_) freedSince_ = true;
    connected_ = connected;
    if (sessionsHeld || !freedSince_) return;
    freedSince_ = false;
    if (giveBack()) giveBack()();
}
