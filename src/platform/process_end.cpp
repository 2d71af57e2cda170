#include "platform/process_end.h"

#include "platform/sanitized_build.h"

#include <cstdlib>

#ifdef RORIZARUR_SANITIZED_BUILD
#include <sanitizer/lsan_interface.h>

// Blocks the libraries allocate once and never free, the same however long
// the program ran: the font configuration the font database loads, and the
// one libdbus keeps when Qt reaches the session bus under a display.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

namespace platform {

void endProcess(int code) {
#ifdef RORIZARUR_SANITIZED_BUILD
    // std::_Exit skips the check that would run at exit.
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

}  // namespace platform
