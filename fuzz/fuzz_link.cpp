// Protocol text from up to three workstations into the real server: the
// listener, one socket per connection, the framing, every inbound message
// and the session engine behind it, the close of a dropped connection, the
// half-second tick with its write-back pass and liveness check, and the
// payment at the counter, over a database with cards, a member and closed
// sessions of three computers (link_script.h says how an input reads).
//
// An input fails when the server aborts, breaks a one-sided rule of money
// on the way (money_rules.h), or leaves books that differ from what the
// model of the rules predicts after any step (money_model.h): an account's
// credit, a session row, an income row, or a connection the server holds or
// closed.
#include "fuzz_link.h"

#include "link_rig.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzlink {
namespace {
int opened = 0;
int waited = 0;
}  // namespace

int sessionsOpened() { return opened; }

int inputsWhoseLookUpsWaited() { return waited; }

std::function<void(const QString&)>& onBroken() {
    static std::function<void(const QString&)> report = [](const QString& text) {
        std::fprintf(stderr, "fuzz_link: a rule of money broke:\n%s\n", qPrintable(text));
        removeRigFolder();
        std::abort();
    };
    return report;
}
}  // namespace fuzzlink

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzlink::setUpRig(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzlink;
    const Outcome out = runScript(readScript(data, size));
    opened += out.sessionsOpened;
    waited += out.lookupsWaited ? 1 : 0;
    QStringList broken = out.broken;
    broken.removeDuplicates();
    if (!broken.isEmpty()) onBroken()(broken.join(u'\n'));
    return 0;
}
