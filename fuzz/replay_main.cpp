// The fuzz target run once over each file of the folders (or each file) given,
// as libFuzzer runs its corpus, but without libFuzzer: any compiler builds it.
// Fails when an input ends the target (a failure other than the documented
// one aborts it) and when the inputs opened no session, so that a corpus the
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
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo(arg).isDir()) {
            files << arg;
            continue;
        }
        const QDir dir(arg);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
    }
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
    const int sessions = fuzzlink::sessionsOpened();
    std::printf("%lld inputs, %d sessions opened\n", static_cast<long long>(files.size()), sessions);
    return !files.isEmpty() && sessions > 0 ? 0 : 1;
}
