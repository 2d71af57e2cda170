/*
 * Keeps one process-wide set of hooks, made on first use with defaults that do nothing.
 */
#include "platform/platform_hooks.h"

namespace platform {

namespace {
PlatformHooks defaults() {
    PlatformHooks h;
    // The default writes nothing and reports false.
    h.writeLog = [](const QString&) { return false; };
    h.noSpace = [](const QString&) {};
    return h;
}
}  // namespace

PlatformHooks& platformHooks() {
    static PlatformHooks hooks = defaults();
    return hooks;
}

// The set is assigned over in place, so references already taken see the defaults.
void resetPlatformHooks() { platformHooks() = defaults(); }

}  // namespace platform
