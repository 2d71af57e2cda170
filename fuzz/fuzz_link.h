#pragma once
// The link's fuzz target, as libFuzzer calls it, and as the corpus replay
// (replay_main.cpp) calls it in a build without libFuzzer.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzlink {
// Sessions the inputs run so far opened (rows beyond the seeded one, since
// the last clean-up).
int sessionsOpened();
}  // namespace fuzzlink
