/*
 * Runs the real program as a child process against a hive that keeps it on loopback, and judges
 * each stop by how the process exited. start tries up to three times, each time on a new free port
 * written into the hive, because the port can be taken between probing and the program's bind.
 * makeDatabase learns the database path and key once, and every later database() call uses them.
 * putClockAhead only changes the stored environment, so it affects the next start.
 */
#include "support/program_process.h"

#include "platform/registry_store.h"
#include "support/fake_workstation.h"
#include "support/loopback_program.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The preloaded library of Debian's libfaketime, whatever the machine's
// architecture.
QString fakeTimeLibrary() {
    // Looks in each folder under /usr/lib and takes the first that holds the library, then in
    // /usr/lib/faketime itself. An empty result means none was found.
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = lib.filePath(arch + QStringLiteral("/faketime/libfaketime.so.1"));
        if (QFileInfo::exists(file)) return file;
    }
    const QString plain = lib.filePath(QStringLiteral("faketime/libfaketime.so.1"));
    return QFileInfo::exists(plain) ? plain : QString();
}
}  // namespace

ProgramProcess::ProgramProcess(const QString& file) : file_(file), port_(freeLoopbackPort()) {
    // With no free port, nothing is written to the hive.
    if (port_ != 0) keepTheProgramOnLoopback(port_);
    // The child gets the test's environment, so it reads the same hive that was just written.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();  // the test's XDG_* and HOME
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process_.setProcessEnvironment(e);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
}

ProgramProcess::~ProgramProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool ProgramProcess::start() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        process_.start(file_, {QStringLiteral("-m")});
        if (!process_.waitForStarted()) return false;
        // Ready means still running, holding the listener on the port according to /proc, and
        // accepting a probe connection within 500 ms. This is polled for up to 30 seconds.
        if (FakeWorkstation::waitUntil([&] {
                FakeWorkstation probe(port_);
                return process_.state() == QProcess::Running && listensOn(process_.processId(), port_) &&
                       probe.connectToServer(500);
            }, 30000))
            return true;
        // A program that exited by itself is not retried.
        if (process_.state() == QProcess::NotRunning) return false;
        process_.kill();
        ended();
        port_ = freeLoopbackPort();
        // The hive is reloaded before the loopback settings are rewritten, so the keys the program
        // itself wrote are kept.
        platform::RegistryStore::resetAll();  // the hive as the program left it, its database key with it
        keepTheProgramOnLoopback(port_);
    }
    return false;
}

bool ProgramProcess::kill() {
    process_.kill();
    // QProcess reports a killed child as a crash exit. The result is true only if the child is
    // gone within 30 seconds and ended that way.
    return ended() && process_.exitStatus() == QProcess::CrashExit;
}

bool ProgramProcess::terminate() {
    process_.terminate();
    // Success needs a normal exit with code 0 within 30 seconds.
    return ended() && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

bool ProgramProcess::putClockAhead(qint64 seconds) {
    const QString library = fakeTimeLibrary();
    if (library.isEmpty()) return false;
    QProcessEnvironment e = process_.processEnvironment();
    e.insert(QStringLiteral("LD_PRELOAD"), library);
    // The offset is written with a plus sign; for example, 3600 gives +3600.
    e.insert(QStringLiteral("FAKETIME"), QStringLiteral("+%1").arg(seconds));
    // A build with the address sanitizer wants its runtime first.
    const QString asan = e.value(QStringLiteral("ASAN_OPTIONS"));
    // Any existing ASAN_OPTIONS are kept, with the new option appended after a colon.
    e.insert(QStringLiteral("ASAN_OPTIONS"),
             (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
    process_.setProcessEnvironment(e);
    return true;
}

bool ProgramProcess::makeDatabase(const QString& dataFolder) {
    // The first start makes the file. The orderly stop comes before the key is read, so the hive
    // holds what the program wrote.
    if (!start() || !terminate()) return false;
    database_ = dataFolder + QStringLiteral("/rorizarur.mdb");
    key_ = databaseKey();
    // An empty key counts as failure.
    return !key_.isEmpty();
}

std::unique_ptr<sqlite::Database> ProgramProcess::database() const {
    auto db = std::make_unique<sqlite::Database>();
    // Each call opens its own handle, so scalar() opens one per query.
    db->open(database_, key_);
    return db;
}

bool ProgramProcess::ended() {
    // Polls for up to 30 seconds for the process to stop.
    return FakeWorkstation::waitUntil([&] { return process_.state() == QProcess::NotRunning; }, 30000);
}
