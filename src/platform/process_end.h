#pragma once
// The end of the process after an orderly shutdown: at once, without the
// destructors of statics or atexit handlers (every file is closed or written
// whole by then, and nothing may run after the shutdown).

namespace platform {
// In a build under AddressSanitizer the leak check, which would run at exit,
// runs first; a leak ends the process with the sanitizer's exit code.
[[noreturn]] void endProcess(int code);
}  // namespace platform
