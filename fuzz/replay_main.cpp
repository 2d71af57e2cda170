// The fuzz target run once over each file of the folders (or each file) given,
// as libFuzzer runs its corpus, but without libFuzzer: any compiler builds it.
// Fails when an input ends the target (a failure other than the documented
// one aborts it), when an input breaks a rule of money (each one is named
// with the rules it broke), when the inputs opened no session (a corpus the
// link no longer takes for sessions), and when no input had a card or member
// look-up wait its turn (so that the turns stay judged).
#include "fuzz_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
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
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        current = path;
        const QByteArray bytes = f.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
    const int sessions = fuzzlink::sessionsOpened();
    const int waited = fuzzlink::inputsWhoseLookUpsWaited();
    std::printf("%lld inputs, %d sessions opened, %d broke a rule of money, %d had look-ups wait their turn\n",
                static_cast<long long>(files.size()), sessions, failed, waited);
    return !files.isEmpty() && sessions > 0 && failed == 0 && waited > 0 ? 0 : 1;
}
