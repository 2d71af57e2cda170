// The immediate end of the process after the shutdown skips the exit
// handlers, and with them the leak check a build under AddressSanitizer
// would run there: it runs that check itself. Only such a build can show it.
#include "platform/process_end.h"
#include "platform/sanitized_build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void* volatile sink;
}

TEST(ProcessEnd, ABlockLostBeforeTheEndIsReportedAndFailsTheExit) {
    if (!platform::kSanitizedBuild) GTEST_SKIP() << "not a build under AddressSanitizer (scripts/test --sanitize)";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(report[1], STDERR_FILENO);
        for (int i = 0; i < 16; ++i) sink = std::malloc(1000);
        sink = nullptr;
        platform::endProcess(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(text.find("detected memory leaks"), std::string::npos) << text;
}
