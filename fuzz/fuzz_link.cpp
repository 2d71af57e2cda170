// Protocol text from up to three workstations into the real server: the
// listener, one socket per connection, the framing, every inbound message
// and the session engine behind it, the close of a dropped connection, the
// half-second tick with its write-back pass and liveness check, and the
// payment at the counter, over a database with cards, a member and closed
// sessions of three computers (link_script.h says how an input reads).
//
// An input fails when the server aborts or breaks a rule of money on the
// way (money_rules.h), and, once its sessions all ended, when an account
// holds other than what the same input leaves it in the reference run (a
// write-back pass after every message and every step at the counter, the
// credits reported while paused left out: the booking must depend neither
// on how many passes saw a session nor on a paused credit), or less than it
// holds without the input's sales plus the time sold that no report could
// have taken in.
#include "fuzz_link.h"

#include "link_rig.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzlink {
namespace {
int opened = 0;
}  // namespace

int sessionsOpened() { return opened; }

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
    const Script script = readScript(data, size);
    const Outcome sent = runScript(script, Variant::AsSent);
    opened += sent.sessionsOpened;
    QStringList broken = sent.broken;
    const Outcome reference = runScript(script, Variant::Reference);
    for (const QString& rule : reference.broken) broken << QStringLiteral("(in the reference run) ") + rule;
    if (sent.comparable && reference.comparable)
        broken += creditDifferences(sent.end, reference.end,
                                    QStringLiteral("with a pass after every message and step, paused credits left out"));
    if (sent.sold) {
        const Outcome unsold = runScript(script, Variant::WithoutSales);
        if (sent.comparable && unsold.comparable) broken += sent.sales.lostSales(sent.end, unsold.end);
    }
    broken.removeDuplicates();
    if (!broken.isEmpty()) onBroken()(broken.join(u'\n'));
    return 0;
}
