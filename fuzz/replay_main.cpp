// The fuzz target run once over each file of the folders (or each file) given,
// as libFuzzer runs its corpus, but without libFuzzer: any compiler builds it.
// Fails when an input ends the target (a failure other than the documented
// one aborts it), when an input breaks a rule of money (each one is named
// with the rules it broke), when an input was judged only in part because a
// look-up came to wait its turn (no input of the corpus fails ten look-ups
// a minute), and when the inputs opened no session, so that a corpus the
// link no longer takes for sessions is noticed.
#include "fuzz_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    // --waits: every input is one whose look-ups come to wait, which must be
    // judged in part and break nothing on the way.
    bool waits = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--waits")) {
            waits = true;
            continue;
        }
        if (!QFileInfo(arg).isDir()) {
            files << arg;
            continue;
        }
        const QDir dir(arg);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
    }
    int failed = 0;
    QString current;
    fuzzlink::onBroken() = [&](const QString& rules) {
        ++failed;
        std::fprintf(stderr, "%s broke a rule of money:\n%s\n", qPrintable(current), qPrintable(rules));
    };
    int waited = 0;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        current = path;
        const QByteArray bytes = f.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        if (fuzzlink::inputsWhoseLookUpsWaited() > waited) {
            waited = fuzzlink::inputsWhoseLookUpsWaited();
            std::fprintf(stderr, "%s: a card or member look-up waited its turn; judged no further\n", qPrintable(path));
        }
    }
    const int sessions = fuzzlink::sessionsOpened();
    std::printf("%lld inputs, %d sessions opened, %d broke a rule of money, %d judged in part (look-ups waited)\n",
                static_cast<long long>(files.size()), sessions, failed, waited);
    if (waits) return !files.isEmpty() && failed == 0 && waited == files.size() ? 0 : 1;
    return !files.isEmpty() && sessions > 0 && failed == 0 && waited == 0 ? 0 : 1;
}
