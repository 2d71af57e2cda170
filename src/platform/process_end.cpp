#include "platform/process_end.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define RORIZARUR_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RORIZARUR_LEAK_CHECK 1
#endif
#endif

#ifdef RORIZARUR_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

// Blocks the libraries allocate once and never free, the same however long
// the program ran: the font configuration the font database loads, and the
// one libdbus keeps when Qt reaches the session bus under a display.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

namespace platform {

void endProcess(int code) {
#ifdef RORIZARUR_LEAK_CHECK
    // std::_Exit skips the check that would run at exit.
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

}  // namespace platform
