/*
 * These tests cover the helpers that reach outside the program: opening web addresses and
 * documents, special folder paths, the single-server lock, the quit-password window, and subWait.
 * OpenerScope and EnderScope install apphooks callbacks that record calls instead of starting a
 * browser or ending the test process. Their destructors clear the hooks, because the installed
 * lambdas capture the scope object. TempEnv provides the data folder, the log and a presenter that
 * records message boxes.
 */
#include "core/clock.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "support/temp_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Records the addresses the program hands to the desktop instead of opening them.
struct OpenerScope {
    // The result is what the hook reports back to the program; passing false simulates a desktop
    // that fails to open the address.
    explicit OpenerScope(bool result = true) {
        apphooks::setUrlOpener([this, result](const QUrl& url) {
            opened << url;
            return result;
        });
    }
    // Clearing the hook keeps later calls from reaching a lambda whose captured scope has been
    // destroyed.
    ~OpenerScope() { apphooks::setUrlOpener(nullptr); }
    QList<QUrl> opened;
};
struct EnderScope {
    EnderScope() { apphooks::setProcessEnder([this] { ++ends; }); }
    ~EnderScope() { apphooks::setProcessEnder(nullptr); }
    int ends = 0;
};
// The lock path follows the current strDataFolder, so after a second TempEnv it points into that
// environment's folder.
QString lockPath() { return strDataFolder + QStringLiteral("/rorizarur.lock"); }
}  // namespace

TEST(GotoWeb, OpensOnlyWebAddresses) {
    TempEnv env;
    OpenerScope opener;
    for (const char* address : {"http://example.com/a?b=1", "https://example.org/", "www.example.com"})
        EXPECT_NO_THROW(modWebAccess::subGotoWeb(QString::fromUtf8(address))) << address;
    ASSERT_EQ(opener.opened.size(), 3);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("http://example.com/a?b=1")));
    EXPECT_EQ(opener.opened[2].scheme(), QStringLiteral("http"));
    EXPECT_EQ(opener.opened[2].host(), QStringLiteral("www.example.com"));

    // Every address here is refused: other schemes, plain and Windows paths, an empty text, and a
    // scheme with no host. Each one raises AppError and none reaches the opener, so the count
    // stays at 3.
    for (const char* address : {"file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "", "ftp://example.com/x",
                                "http://", "C:\\Windows\\notepad.exe", "smb://server/share", "mailto:a@b.c"}) {
        try {
            modWebAccess::subGotoWeb(QString::fromUtf8(address));
            ADD_FAILURE() << "opened " << address;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, kRaisedErrorNumber);
            EXPECT_EQ(e.source, QStringLiteral("modWebAccess.subGotoWebError"));
        }
    }
    EXPECT_EQ(opener.opened.size(), 3);
    // Log entries take the form "source: #5 | message", with the refused address at the end.
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modWebAccess.subGotoWebError: #5 | Only http and https addresses are opened: file:///etc/passwd")));

    // An address with a line break cannot forge a line of the log.
    EXPECT_THROW(modWebAccess::subGotoWeb(QStringLiteral("file:///x\r\nrorizarur 1.9.300 forged")), AppError);
    EXPECT_FALSE(env.logText().contains(QStringLiteral("\r\nrorizarur 1.9.300 forged")));
}

TEST(GotoWeb, AFailingBrowserIsReportedNotIgnored) {
    TempEnv env;
    OpenerScope opener(false);
    // A false result from the opener is raised as an AppError rather than ignored.
    EXPECT_THROW(modWebAccess::subGotoWeb(QStringLiteral("https://example.org/")), AppError);
}

TEST(StartDoc, OpensExistingLocalFilesAndReportsTheShellCode) {
    TempEnv env;
    const QString doc = env.dataFolder() + QStringLiteral("/intro.rtf");
    QFile(doc).open(QIODevice::WriteOnly);
    {
        OpenerScope opener;
        // Results follow the shell convention of above 32 for success. A missing or empty path
        // gives 2 without calling the opener, and a failing opener gives 32 or less.
        EXPECT_GT(modGlobalFunctions::funStartDoc(doc), 32);
        EXPECT_EQ(modGlobalFunctions::funStartDoc(env.root() + QStringLiteral("/missing.rtf")), 2);
        EXPECT_EQ(modGlobalFunctions::funStartDoc(QString()), 2);
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(doc));
    }
    OpenerScope failing(false);
    EXPECT_LE(modGlobalFunctions::funStartDoc(doc), 32);
}

TEST(SpecialFolders, MapToTheDataDesktopAndBackgroundFolders) {
    TempEnv env;
    using modSpecialFolders::funGetSpecialFolderPath;
    // Folder id 35 maps to the data folder and 0 to the desktop under home. 36 is a folder that
    // exists, and an unknown id such as 99 gives an empty text.
    EXPECT_EQ(funGetSpecialFolderPath(35), env.root() + QStringLiteral("/data"));
    EXPECT_EQ(funGetSpecialFolderPath(0), env.root() + QStringLiteral("/home/Desktop"));
    EXPECT_TRUE(QDir(funGetSpecialFolderPath(36)).exists());
    EXPECT_EQ(funGetSpecialFolderPath(99), QString());
}

TEST(RunningServer, ASecondInstanceIsToldAndEnds) {
    TempEnv env;
    EnderScope ender;
    // The first call takes the lock; the second finds the lock held by this same process and
    // carries on.
    modFunctions::subCheckForRunningServer();
    modFunctions::subCheckForRunningServer();  // this process holds the lock: still alone
    EXPECT_EQ(ender.ends, 0);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_TRUE(QFile::exists(lockPath()));

    TempEnv other;  // another data folder, where another live process holds the lock
    // The lock in the second folder is held through QLockFile, so the check sees a live holder,
    // ends once and shows message number 38.
    QLockFile running(lockPath());
    ASSERT_TRUE(running.tryLock(0));
    modFunctions::subCheckForRunningServer();
    EXPECT_EQ(ender.ends, 1);
    EXPECT_EQ(other.presenter.numbers(), QList<qint32>{38});
}

TEST(RunningServer, ALockLeftByADeadProcessIsTakenOver) {
    TempEnv env;
    EnderScope ender;
    // A lock file as a crashed server leaves it: the same content, a dead process id.
    QByteArray content;
    {
        // QLockFile writes a real lock file here, which supplies the exact content format; the
        // sample is unlocked when this block ends.
        QLockFile sample(lockPath());
        ASSERT_TRUE(sample.tryLock(0));
        QFile f(lockPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    QProcess finished;
    // A process that exits at once yields an id that no longer belongs to a running process.
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForStarted());
    const qint64 deadPid = finished.processId();
    ASSERT_TRUE(finished.waitForFinished());
    // Only the first line, the process id, is replaced; everything from the first newline on is
    // kept.
    content = QByteArray::number(deadPid) + content.mid(content.indexOf('\n'));
    QFile stale(lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(content);
    stale.close();

    // The check treats the lock as stale, so it neither ends the process nor shows a box.
    modFunctions::subCheckForRunningServer();
    EXPECT_EQ(ender.ends, 0);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST(QuitPassword, ShowsTheInstalledWindowOverTheOwner) {
    TempEnv env;
    // Without an installed window, a null owner does nothing.
    modFunctions::subQuitPassword(nullptr);  // nothing installed: nothing happens
    QWidget owner;
    QWidget* shownOver = nullptr;
    apphooks::setQuitPasswordDialog([&](QWidget* w) { shownOver = w; });
    modFunctions::subQuitPassword(&owner);
    apphooks::setQuitPasswordDialog(nullptr);
    EXPECT_EQ(shownOver, &owner);
}

TEST(Wait, KeepsTheEventLoopRunningForTheWholeTime) {
    TempEnv env;
    // The wait must rely on elapsed time rather than the program clock, or a frozen clock would
    // make it endless.
    appclock::setNow(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));  // a fixed wall clock does not stop the wait
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    // The timer firing during the wait shows that events are processed. The 290 ms lower bound
    // leaves room for timer granularity on the 0.3 second wait.
    modGlobalFunctions::subWait(0.3);
    EXPECT_TRUE(fired);
    EXPECT_GE(elapsed.elapsed(), 290);
}
