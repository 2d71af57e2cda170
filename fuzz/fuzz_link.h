#pragma once
// The link's fuzz target, as libFuzzer calls it, and as the corpus replay
// (replay_main.cpp) calls it in a build without libFuzzer.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzlink {
// Sessions the inputs run so far opened (beyond the seeded ones).
int sessionsOpened();
// The inputs run so far in which a card or member look-up came to wait its
// turn (and was given it, the model predicting what it decided).
int inputsWhoseLookUpsWaited();
// Called with what an input broke, once per input that broke a rule. By
// default it prints the rules and aborts, which is how libFuzzer learns of
// a fault; the replay counts instead and goes on.
std::function<void(const QString&)>& onBroken();
}  // namespace fuzzlink
