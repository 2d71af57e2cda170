#pragma once
// While it lives, a write refused for lack of room shows the full disk's box,
// as the start-up sets it up in the program; afterwards the hook and the
// note are back to their defaults.

#include "core/disk_full.h"
#include "platform/platform_hooks.h"

struct FullDiskBox {
    FullDiskBox() {
        platform::platformHooks().noSpace = [](const QString& path) { diskfull::report(path); };
    }
    ~FullDiskBox() {
        platform::resetPlatformHooks();
        diskfull::reset();
    }
    FullDiskBox(const FullDiskBox&) = delete;
    FullDiskBox& operator=(const FullDiskBox&) = delete;
};
