#include "core/clock.h"
#include "core/disk_full.h"
#include "core/log_writer.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/settings.h"
#include "support/descriptors_taken.h"
#include "support/full_disk_box.h"
#include "support/small_disk.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <ctime>

using modGlobalFunctions::subWriteLog;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Runs a test on a machine seven hours east of UTC.
struct UtcPlus7 {
    UtcPlus7() : saved(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ")) { setZone("ICT-7"); }
    ~UtcPlus7() { had ? setZone(saved) : (qunsetenv("TZ"), tzset()); }
    static void setZone(const QByteArray& tz) { qputenv("TZ", tz); tzset(); }
    QByteArray saved;
    bool had;
};
// 08:00:00.007 local time in UTC+7 is 01:00:00.007 UTC.
// The source of a workstation that named itself, at an address.
logbudget::Source workstation(const QString& address) { return logbudget::Source{address, true}; }
void setBangkokMorning() {
    appclock::setNow(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0, 7)));
    ASSERT_EQ(appclock::now().offsetFromUtc(), 7 * 3600);
}
}  // namespace

TEST(LogFile, NewFileGetsTheHeaderThenEntriesInUtcWithCrLf) {
    TempEnv env;
    UtcPlus7 zone;
    setBangkokMorning();
    subWriteLog(QStringLiteral("first"));
    subWriteLog(QStringLiteral("ผิดพลาด second"));

    const QByteArray bytes = readAll(strLogFilePath);
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));  // every line ends with CR LF
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << bytes.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("rorizarur Log file."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Creation date: ")));
    EXPECT_GT(lines[1].size(), 20);
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("rorizarur 1.9.300 240305.010000.007 - first"));
    EXPECT_EQ(lines[4], QStringLiteral("rorizarur 1.9.300 240305.010000.007 - ผิดพลาด second"));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(modGlobalFunctions::funGetTimeStamp(), QStringLiteral("240305.010000.007"));
    // Readable by its owner only, as the hives and the database.
    EXPECT_EQ(QFileInfo(strLogFilePath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                                         QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// The file stays open between lines, but a file deleted or moved away (a
// rotation) under the program is started anew at the path, with a header.
TEST(LogFile, AFileDeletedOrMovedAwayStartsAgainWithAHeaderAndAnEmptyTextWritesAnEmptyLine) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved away" : "deleted");
        TempEnv env;
        subWriteLog(QStringLiteral("one"));
        const QString away = strLogFilePath + QStringLiteral(".1");
        ASSERT_TRUE(moved ? QFile::rename(strLogFilePath, away) : QFile::remove(strLogFilePath));
        subWriteLog(QString());
        const QString text = env.logText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("rorizarur Log file.\r\nCreation date: ")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n\r\n")));  // header's empty line, then the empty entry
        EXPECT_FALSE(text.contains(QStringLiteral("one")));
        if (moved) EXPECT_TRUE(QString::fromUtf8(readAll(away)).endsWith(QStringLiteral(" - one\r\n")));
    }
}

// While the program's descriptors run out (connections held up to the
// limit), its lines are written all the same: the file stays open, and one
// whose path changed is let go before the new one is opened. A line that
// finds no file open (the first of the run) waits for a free descriptor and
// is written once there is one, with no box for the operator: the program
// gets over the shortage by itself.
TEST(LogFile, LinesAreWrittenWhileNoDescriptorIsFree) {
    TempEnv env;
    subWriteLog(QStringLiteral("before the shortage"));
    // The undefined-behaviour sanitizer checks an object's type the first
    // time a call on that type is seen, through a pipe, which cannot be made
    // while no descriptor is free: the retry's timer is seen once before.
    {
        QTimer seen;
        seen.start(1000);
        seen.stop();
    }
    DescriptorsTaken taken;
    ASSERT_TRUE(taken.all());

    // (The test reads the files once the shortage is over: a read needs a
    // descriptor too.)
    const QString first = strLogFilePath;
    subWriteLog(QStringLiteral("during the shortage"));
    const QString moved = env.root() + QStringLiteral("/moved.log");
    strLogFilePath = moved;
    subWriteLog(QStringLiteral("to a new path during the shortage"));
    logwriter::close();  // no file open yet, as before the first line of a run
    taken.takeMore();  // the one it let go
    subWriteLog(QStringLiteral("the first line, during the shortage"));
    QCoreApplication::processEvents();
    EXPECT_EQ(logwriter::waiting(), 1);
    taken.giveBack();
    ASSERT_TRUE(QTest::qWaitFor([] { return logwriter::waiting() == 0; }, 2000));
    EXPECT_TRUE(QString::fromUtf8(readAll(first)).contains(QStringLiteral(" - during the shortage\r\n")));
    const QString text = QString::fromUtf8(readAll(moved));
    EXPECT_TRUE(text.startsWith(QStringLiteral("rorizarur Log file.\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" - to a new path during the shortage\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" - the first line, during the shortage\r\n")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST(LogFile, PathArgumentThenSettingThenProgramFolder) {
    TempEnv env;
    const QString explicitPath = env.root() + QStringLiteral("/explicit.log");
    subWriteLog(QStringLiteral("to the argument"), explicitPath);
    EXPECT_TRUE(QString::fromUtf8(readAll(explicitPath)).contains(QStringLiteral("to the argument")));
    EXPECT_FALSE(QFile::exists(strLogFilePath));

    strLogFilePath.clear();
    const QString fallback = QCoreApplication::applicationDirPath() + QStringLiteral("/rorizarur.log");
    QFile::remove(fallback);
    subWriteLog(QStringLiteral("to the program folder"));
    EXPECT_TRUE(QString::fromUtf8(readAll(fallback)).contains(QStringLiteral("to the program folder")));
    QFile::remove(fallback);
}

TEST(LogFile, UnwritablePathShowsOneFailureBoxPerPathAndKeepsRunning) {
    TempEnv env;
    strLogFilePath = env.root() + QStringLiteral("/no/such/folder/a.log");
    for (int i = 0; i < 3; ++i) subWriteLog(QStringLiteral("lost line"));
    // The writer returns first: the box runs from the event loop, not inside it.
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(env.presenter.boxes.size(), 1);
    const auto& box = env.presenter.boxes[0];
    EXPECT_EQ(box.number, -1);
    EXPECT_EQ(box.icon, modMessageManager::Icon::Critical);
    EXPECT_EQ(box.buttons, modMessageManager::Buttons::OK);
    EXPECT_EQ(box.title, *resources::builtinText(10000));
    EXPECT_EQ(box.text, *resources::builtinText(10004) + QStringLiteral("\r\n") + strLogFilePath);

    strLogFilePath = env.root() + QStringLiteral("/other/missing/b.log");
    subWriteLog(QStringLiteral("lost too"));
    QCoreApplication::processEvents();
    EXPECT_EQ(env.presenter.boxes.size(), 2);
}

// The log file on a full disk: one box that says the disk is full and names
// its folder (not the box about access rights), once, until there is room
// again.
TEST(LogFile, OnAFullDiskOneBoxSaysSoUntilThereIsRoomAgain) {
    TempEnv env;
    SmallDisk disk(env.root() + QStringLiteral("/disk"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const FullDiskBox box;
    strLogFilePath = disk.folder() + QStringLiteral("/rorizarur.log");
    const QString longLine(20000, u'x');
    subWriteLog(QStringLiteral("before"));
    disk.fill();
    for (int i = 0; i < 3; ++i) subWriteLog(longLine);
    QCoreApplication::processEvents();
    ASSERT_EQ(env.presenter.boxes.size(), 1);
    const QString text = env.presenter.last()->text;
    EXPECT_TRUE(text.contains(disk.folder())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("เต็ม"))) << text.toStdString();
    EXPECT_FALSE(text.contains(*resources::builtinText(10004)));

    disk.makeRoom();
    diskfull::checkRoom();
    subWriteLog(QStringLiteral("room again"));
    EXPECT_TRUE(readAll(strLogFilePath).contains("room again"));
    disk.fill();
    subWriteLog(longLine);
    QCoreApplication::processEvents();
    EXPECT_EQ(env.presenter.boxes.size(), 2);
}

// A line a full disk cut keeps what was written of it; the first entry
// written after it starts on a line of its own, with no empty line between,
// however many writes failed meanwhile.
TEST(LogFile, AnEntryAfterALineCutByAFullDiskStartsOnALineOfItsOwn) {
    TempEnv env;
    SmallDisk disk(env.root() + QStringLiteral("/disk"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    strLogFilePath = disk.folder() + QStringLiteral("/rorizarur.log");
    subWriteLog(QStringLiteral("before"));
    disk.fill();
    for (int i = 0; i < 3; ++i) subWriteLog(QString(20000, u'x'));
    ASSERT_FALSE(readAll(strLogFilePath).endsWith("\r\n"));  // the first long line was cut
    disk.makeRoom();
    subWriteLog(QStringLiteral("after"));
    subWriteLog(QStringLiteral("next"));

    const QStringList lines = env.logText().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[lines.size() - 5].endsWith(QLatin1String(" - before")));
    const QString cut = lines[lines.size() - 4];
    EXPECT_TRUE(cut.contains(QLatin1String(" - xxx")) && cut.endsWith(u'x')) << cut.left(80).toStdString();
    EXPECT_TRUE(lines[lines.size() - 3].startsWith(QLatin1String("rorizarur 1.9.300 ")));
    EXPECT_TRUE(lines[lines.size() - 3].endsWith(QLatin1String(" - after")));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(QLatin1String(" - next")));
    EXPECT_TRUE(lines.last().isEmpty());
}

// Texts from workstations (a message, a computer name) reach the log: a line
// break inside them must not start an entry of its own.
TEST(LogFile, AnEntryStaysOneLineWhateverItsTextHolds) {
    TempEnv env;
    subWriteLog(QStringLiteral("Payload: hi\r\nrorizarur 1.9.300 240305.010000.007 - forged\nmore\x01" "end\tx"));
    const QStringList lines = env.logText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);  // header (3 lines), the entry, the empty rest
    EXPECT_TRUE(lines[3].endsWith(
        QStringLiteral(" - Payload: hi\\r\\nrorizarur 1.9.300 240305.010000.007 - forged\\nmore?end\tx")))
        << lines[3].toStdString();
}

// What one source outside the program (a workstation's address) may write:
// kLinesPerMinute lines in a minute; the rest is counted, and one line says
// how many when the minute is over (or at the shutdown's flush). The
// program's own lines and another source's go on meanwhile.
TEST(LogBudget, ASourceWritesItsShareOfAMinuteThenHowManyMoreThereWere) {
    TempEnv env;
    appclock::freezeMonotonic(1000);
    const auto count = [&](const QString& what) { return static_cast<int>(env.logText().count(what)); };
    {
        const logbudget::Scope flood(workstation(QStringLiteral("10.0.0.9")));
        for (int i = 0; i < 250; ++i) subWriteLog(QStringLiteral("flood line"));
        {
            const logbudget::Scope other(workstation(QStringLiteral("10.0.0.7")));
            subWriteLog(QStringLiteral("another source's line"));
        }
        const logbudget::Own own;
        subWriteLog(QStringLiteral("the program's own line"));
    }
    subWriteLog(QStringLiteral("the program's line after"));
    EXPECT_EQ(count(QStringLiteral(" - flood line\r\n")), logbudget::kLinesPerMinute);
    EXPECT_EQ(count(QStringLiteral("another source's line")), 1);
    EXPECT_EQ(count(QStringLiteral("the program's own line")), 1);
    EXPECT_EQ(count(QStringLiteral("the program's line after")), 1);
    EXPECT_EQ(count(QStringLiteral("left out")), 0);  // the minute is not over

    appclock::advance(logbudget::kWindowMs);
    {
        const logbudget::Scope flood(workstation(QStringLiteral("10.0.0.9")));
        for (int i = 0; i < 120; ++i) subWriteLog(QStringLiteral("next minute"));
    }
    const QString text = env.logText();
    const qsizetype said = text.indexOf(
        QStringLiteral("modGlobalFunctions.subWriteLog: 150 lines caused by 10.0.0.9 left out (more than 100 lines or 64 "
                       "KiB in a minute)"));
    ASSERT_GE(said, 0);
    EXPECT_LT(said, text.indexOf(QStringLiteral("next minute")));
    EXPECT_EQ(count(QStringLiteral(" - next minute\r\n")), logbudget::kLinesPerMinute);
    logbudget::flush();
    EXPECT_EQ(count(QStringLiteral("20 lines caused by 10.0.0.9 left out")), 1);
    logbudget::flush();  // said once
    EXPECT_EQ(count(QStringLiteral("left out")), 2);
}

// A source's share of a minute is so many lines or so many bytes, whichever
// it reaches first: a text is written whole, and a hundred long texts would
// take the whole log's share. The bytes are those the file takes, each
// line's name, version and time stamp too: a short line's text is a third
// of it, and counting the texts alone let a flood of short lines write
// half as much again.
TEST(LogBudget, ASourcesShareIsItsLinesOrItsBytesWhicheverComesFirst) {
    struct Case {
        qsizetype lineSize;
        int written;
    };
    const qint64 bytes = logbudget::kSourceBytesPerMinute;
    const auto byBytes = [&](qsizetype lineSize) {
        const qint64 entry = logwriter::entrySize(QString(lineSize, u'w'));
        return int((bytes + entry - 1) / entry);
    };
    for (const Case c : {Case{50, logbudget::kLinesPerMinute}, Case{4000, byBytes(4000)}, Case{3000, byBytes(3000)},
                         Case{700, byBytes(700)}}) {
        SCOPED_TRACE(c.lineSize);
        TempEnv env;
        appclock::freezeMonotonic(1000);
        const qint64 before = QFileInfo(strLogFilePath).size();
        {
            const logbudget::Scope source(workstation(QStringLiteral("10.0.0.9")));
            for (int i = 0; i < 200; ++i) subWriteLog(QStringLiteral("%1 ").arg(i, 3) + QString(c.lineSize - 4, u'w'));
        }
        EXPECT_EQ(env.logText().count(QStringLiteral("w\r\n")), c.written);
        if (c.written < logbudget::kLinesPerMinute)
            EXPECT_LT(QFileInfo(strLogFilePath).size() - before, bytes + logwriter::entrySize(QString(c.lineSize, u'w')));
        logbudget::flush();
        EXPECT_TRUE(env.logText().contains(QStringLiteral("%1 lines caused by 10.0.0.9 left out").arg(200 - c.written)));
    }
}

// A peer that takes address after address gets a share of the log with
// each: all sources together write kAllBytesPerMinute bytes in a minute, the
// rest is counted and said in one line when that minute is over. The
// program's own lines go on meanwhile.
TEST(LogBudget, AllSourcesTogetherWriteTheirShareOfAMinuteAndNoMore) {
    TempEnv env;
    appclock::freezeMonotonic(1000);
    const QString line(4000, u'z');
    const qint64 before = QFileInfo(strLogFilePath).size();
    int tried = 0;
    for (int a = 0; a < 250; ++a) {
        const logbudget::Scope source(workstation(QStringLiteral("10.0.%1.%2").arg(a / 100).arg(a % 100)));
        for (int i = 0; i < 10; ++i, ++tried) subWriteLog(line);
        const logbudget::Own own;
        subWriteLog(QStringLiteral("the program's own line %1").arg(a));
    }
    const qint64 grown = QFileInfo(strLogFilePath).size() - before;
    const int written = static_cast<int>(env.logText().count(line));
    EXPECT_LE(grown, logbudget::kAllBytesPerMinute + 250 * 100 + 8000);
    EXPECT_GE(written * logwriter::entrySize(line), logbudget::kAllBytesPerMinute);
    EXPECT_EQ(env.logText().count(QStringLiteral("the program's own line")), 250);

    appclock::advance(logbudget::kWindowMs);
    {
        const logbudget::Scope source(workstation(QStringLiteral("10.0.9.9")));
        subWriteLog(QStringLiteral("the next minute's line"));
    }
    const QString text = env.logText();
    const qsizetype said = text.indexOf(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines caused by workstations "
                                                       "left out (more than %2 KiB of theirs in a minute)")
                                            .arg(tried - written)
                                            .arg(logbudget::kAllBytesPerMinute / 1024));
    ASSERT_GE(said, 0);
    EXPECT_LT(said, text.indexOf(QStringLiteral("the next minute's line")));
    logbudget::flush();
    EXPECT_EQ(env.logText().count(QStringLiteral("caused by workstations left out")), 1);
}

// A box opened while a source's scope stands runs an event loop of its own:
// what timers and other handlers write from there is not the source's.
TEST(LogBudget, LinesWrittenFromANestedEventLoopAreNotTheSources) {
    TempEnv env;
    const logbudget::Scope flood(workstation(QStringLiteral("10.0.0.9")));
    for (int i = 0; i < logbudget::kLinesPerMinute; ++i) subWriteLog(QStringLiteral("flood line"));
    QEventLoop box;
    QTimer::singleShot(0, &box, [&] {
        EXPECT_TRUE(logbudget::current().address.isEmpty());
        subWriteLog(QStringLiteral("a timer's line"));
        box.quit();
    });
    box.exec();
    subWriteLog(QStringLiteral("one more of the source"));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("a timer's line")));
    EXPECT_FALSE(env.logText().contains(QStringLiteral("one more of the source")));
}

// The minute line of a share names who lost most to it: the first few
// addresses with their counts, then the lines of the others and how many
// others there were, so that the owner sees who flooded and whether an
// honest workstation was cut.
TEST(LogBudget, AShareSaysWhoseLinesItLeftOut) {
    TempEnv env;
    appclock::freezeMonotonic(1000);
    for (int i = 1; i <= 64; ++i) {
        const logbudget::Scope source(workstation(QStringLiteral("10.1.0.%1").arg(i)));
        subWriteLog(QString(logbudget::kAllBytesPerMinute / 64, u's'));
    }
    const int lost[] = {30, 50, 10, 40, 20, 5};
    for (int a = 0; a < 6; ++a) {
        const logbudget::Scope source(workstation(QStringLiteral("10.2.0.%1").arg(a + 1)));
        for (int i = 0; i < lost[a]; ++i) subWriteLog(QStringLiteral("lost"));
    }
    for (int a = 1; a <= 20; ++a) {
        const logbudget::Scope source(workstation(QStringLiteral("10.3.0.%1").arg(a)));
        subWriteLog(QStringLiteral("lost"));
    }
    {
        const logbudget::Scope unnamed(logbudget::Source{QStringLiteral("10.4.0.1"), false});
        subWriteLog(QStringLiteral("a share of its own"));
    }
    logbudget::flush();
    EXPECT_TRUE(env.logText().contains(QStringLiteral(
        "modGlobalFunctions.subWriteLog: 175 lines caused by workstations left out (more than 256 KiB of theirs in a "
        "minute); most by 10.2.0.2 (50), 10.2.0.4 (40), 10.2.0.1 (30), 10.2.0.5 (20), 10.2.0.3 (10), and 25 by 21 "
        "other addresses\r\n")))
        << env.logText().right(400).toStdString();
    EXPECT_TRUE(env.logText().contains(QStringLiteral(" - a share of its own\r\n")));
}

namespace {
// The workstations' share of the log spent by other addresses, and the
// address's own minute by short lines: only the reserves write.
void spendTheShares(const QString& address) {
    for (int i = 1; i <= 64; ++i) {
        const logbudget::Scope spent(workstation(QStringLiteral("10.1.0.%1").arg(i)));
        subWriteLog(QString(logbudget::kAllBytesPerMinute / 64, u's'));
    }
    const logbudget::Scope spent(workstation(address));
    for (int i = 0; i < logbudget::kLinesPerMinute; ++i) subWriteLog(QStringLiteral("a"));
}
// A customer's text of about 4000 characters, told apart by its start.
QString textOf(const QString& start) { return start + u' ' + QString(3990 - start.size(), u'x'); }
struct Places {
    explicit Places(int n) { lngWorkstationCount = n; }
    ~Places() { lngWorkstationCount = saved; }
    qint32 saved = lngWorkstationCount;
};
// A fresh log with `n` places, its clock held still.
struct Cafe {
    explicit Cafe(int n) : places(n) { appclock::freezeMonotonic(1000); }
    TempEnv env;
    Places places;
    const QString address = QStringLiteral("10.0.0.9");
};
// The texts `format` makes of 0 to count - 1 came in that order.
void expectInOrder(const QString& log, const QString& format, int count) {
    for (int i = 1; i < count; ++i)
        EXPECT_LT(log.indexOf(format.arg(i - 1, 2)), log.indexOf(format.arg(i, 2))) << i;
}
}  // namespace

// A customer's text of a named connection draws on the connection's own
// share of the pool first: it reaches the log while its address and the
// workstations' share are spent. Each connection has its own, also two
// from one address; a line of no connection's reserve is held back. What
// the share has no room for waits, and is written once it has.
TEST(LogBudget, AConnectionsShareComesBeforeItsAddressAndTheShareAndWhatItHasNoRoomForWaits) {
    Cafe cafe(10);
    const TempEnv& env = cafe.env;
    const QString& address = cafe.address;
    logbudget::openShare(7);
    logbudget::openShare(8);
    appclock::advance(logbudget::kWindowMs);  // a minute's share each
    spendTheShares(address);
    const auto writeTexts = [&](quint64 connection, int count) {
        const logbudget::Scope texts(logbudget::Source{address, true, connection});
        for (int i = 0; i < count; ++i) subWriteLog(textOf(QStringLiteral("c%1 %2").arg(connection).arg(i, 2)));
    };
    const auto written = [&](quint64 connection) {
        return static_cast<int>(env.logText().count(QStringLiteral(" - c%1 ").arg(connection)));
    };
    const int reserved = int(logbudget::reserveShare() / logwriter::entrySize(textOf(QStringLiteral("c7  0"))));
    writeTexts(7, 20);
    writeTexts(8, 20);
    EXPECT_EQ(written(7), reserved);
    EXPECT_EQ(written(8), reserved);
    EXPECT_EQ(logbudget::owedTexts(), 2 * (20 - reserved));
    writeTexts(0, 1);
    EXPECT_EQ(written(0), 0);

    // A minute later each share has room again: what waited is written, in
    // the order it came.
    appclock::advance(logbudget::kWindowMs);
    spendTheShares(address);
    logbudget::writeOwed();
    EXPECT_EQ(written(7), 20);
    EXPECT_EQ(written(8), 20);
    EXPECT_EQ(logbudget::owedTexts(), 0);
    expectInOrder(env.logText(), QStringLiteral(" - c7 %1 "), 20);
}

// The reserves together are one pool: however many connections a peer
// names, their texts write no more than the pool in a minute, and each
// connection has its fair share of it (the pool divided by the places, or
// by the named connections held when the places were lowered below them),
// so that one that sends little, and last, has room for its texts.
TEST(LogBudget, TheReservesTogetherDrawOnOnePoolEachWithItsFairShare) {
    struct Case {
        int places, held;
    };
    for (const Case c : {Case{10, 10}, Case{24, 24}, Case{150, 150}, Case{24, 150}}) {
        SCOPED_TRACE(QStringLiteral("%1 places, %2 held").arg(c.places).arg(c.held).toStdString());
        Cafe cafe(c.places);
        const TempEnv& env = cafe.env;
        const QString& address = cafe.address;
        for (int n = 1; n <= c.held; ++n) logbudget::openShare(quint64(n));
        EXPECT_EQ(logbudget::reserveShare(),
                  std::min<qint64>(logbudget::kReserveBytesPerMinute, logbudget::kPoolBytesPerMinute / c.held));
        appclock::advance(logbudget::kWindowMs);
        spendTheShares(address);
        const qint64 before = QFileInfo(strLogFilePath).size();
        for (int n = 1; n < c.held; ++n) {
            const logbudget::Scope texts(logbudget::Source{address, true, quint64(n)});
            for (int i = 0; i < 30; ++i) subWriteLog(textOf(QStringLiteral("flood %1 %2").arg(n).arg(i, 2)));
        }
        {
            const logbudget::Scope texts(logbudget::Source{address, true, quint64(c.held)});
            for (int i = 1; i <= 5; ++i) subWriteLog(QStringLiteral("honest %1 ").arg(i) + QString(390, u'h'));
        }
        EXPECT_LE(QFileInfo(strLogFilePath).size() - before, logbudget::kPoolBytesPerMinute);
        const QString log = env.logText();
        EXPECT_EQ(log.count(QStringLiteral(" - honest ")), 5);
        // The last connection had as much as the first: its share.
        const auto flooded = [&](int n) { return log.count(QStringLiteral(" - flood %1 ").arg(n)); };
        const qint64 line = logwriter::entrySize(textOf(QStringLiteral("flood 1  0")));
        EXPECT_EQ(flooded(1), logbudget::reserveShare() / line);
        EXPECT_EQ(flooded(c.held - 1), flooded(1));
    }
}

// A share fills from its connection's naming, in bytes: what a line leaves
// of it is carried to the next, so that 6,990 bytes a minute (150 places)
// write 10 texts of 4000 characters in 6 minutes, not one a minute. What
// waits meanwhile is written in its order, the rest at the orderly end.
TEST(LogBudget, AShareFillsFromItsNamingInWholeBytes) {
    Cafe cafe(150);
    const TempEnv& env = cafe.env;
    const QString& address = cafe.address;
    logbudget::openShare(1);
    spendTheShares(address);
    {
        const logbudget::Scope texts(logbudget::Source{address, true, 1});
        for (int i = 0; i < 20; ++i) subWriteLog(textOf(QStringLiteral("text %1").arg(i, 2)));
    }
    const auto written = [&] { return static_cast<int>(env.logText().count(QStringLiteral(" - text "))); };
    EXPECT_EQ(written(), 0);  // named just now: its share is empty
    const qint64 line = logwriter::entrySize(textOf(QStringLiteral("text  0")));
    for (int second = 1; second <= 360; ++second) {
        appclock::advance(1000);
        if (second % 60 == 0) spendTheShares(address);
        logbudget::writeOwed();
        if (second % 60 == 0) EXPECT_EQ(written(), second / 60 * logbudget::reserveShare() / line) << second;
    }
    logbudget::flush();
    EXPECT_EQ(written(), 20);
    expectInOrder(env.logText(), QStringLiteral(" - text %1 "), 20);
}

// A connection's texts wait up to their bound, and the closed connections'
// together up to theirs; a text past them is left out all the same, and the
// pool's minute line names its connection with its workstation.
TEST(LogBudget, ATextPastWhatMayWaitIsNamedWithItsWorkstation) {
    Cafe cafe(150);
    const TempEnv& env = cafe.env;
    const QString& address = cafe.address;
    spendTheShares(address);
    const QString who = QStringLiteral("Key: 3 (workstation HONEST, address 10.0.0.9)");
    const qint64 line = logwriter::entrySize(textOf(QStringLiteral("held  0")));
    const int fit = int(logbudget::kOwedBytesPerConnection / line);
    logbudget::openShare(3);
    {
        const logbudget::Scope texts(logbudget::Source{address, true, 3, who});
        for (int i = 0; i < fit + 2; ++i) subWriteLog(textOf(QStringLiteral("held %1").arg(i, 2)));
    }
    EXPECT_EQ(logbudget::owedTexts(), fit);
    // Closed connections, each owing what it may: past the bound of them
    // all, their latest texts are left out.
    const int closedFit = int(logbudget::kClosedOwedBytes / line);
    for (quint64 c = 10; c < 10 + quint64(closedFit / fit) + 1; ++c) {
        logbudget::openShare(c);
        {
            const logbudget::Scope texts(logbudget::Source{address, true, c, QStringLiteral("Key: %1").arg(c)});
            for (int i = 0; i < fit; ++i) subWriteLog(textOf(QStringLiteral("closed %1 %2").arg(c).arg(i, 2)));
        }
        logbudget::closeShare(c);
    }
    EXPECT_EQ(logbudget::owedTexts(), fit + closedFit);
    logbudget::flush();
    const QString log = env.logText();
    EXPECT_EQ(log.count(QStringLiteral(" - held ")), fit);
    EXPECT_EQ(log.count(QStringLiteral(" - closed ")), closedFit);
    const qint64 leftOut = 2 + (closedFit / fit + 1) * fit - closedFit;
    EXPECT_TRUE(log.contains(QStringLiteral("modGlobalFunctions.subWriteLog: %1 texts of workstations' boxes left out "
                                            "(more than 128 KiB of a connection's, or 1024 KiB of closed connections', "
                                            "waiting for the log); most by ")
                                 .arg(leftOut)))
        << log.right(600).toStdString();
    EXPECT_TRUE(log.contains(who + QStringLiteral(" (2)")));
}

// Lines that tell one failure together are written or left out together:
// the budget never cuts inside them. A failure raised out of its group
// keeps the group for the caller's report of it, until the scope ends.
TEST(LogBudget, AGroupOfLinesIsWrittenOrLeftOutWhole) {
    TempEnv env;
    const auto count = [&](const QString& what) { return static_cast<int>(env.logText().count(what)); };
    const auto spendAllButOne = [] {
        for (int i = 1; i < logbudget::kLinesPerMinute; ++i) subWriteLog(QStringLiteral("before"));
    };
    {
        const logbudget::Scope source(workstation(QStringLiteral("10.0.0.9")));
        spendAllButOne();
        {
            const logbudget::Group failure;
            for (const char* line : {"first a", "first b", "first c", "first d"}) subWriteLog(QLatin1String(line));
        }
        {
            const logbudget::Group failure;
            for (const char* line : {"second a", "second b"}) subWriteLog(QLatin1String(line));
        }
    }
    EXPECT_EQ(count(QStringLiteral(" - first ")), 4);
    EXPECT_EQ(count(QStringLiteral(" - second ")), 0);
    {
        const logbudget::Scope source(workstation(QStringLiteral("10.0.0.8")));
        spendAllButOne();
        try {
            const logbudget::Group failure;
            subWriteLog(QStringLiteral("raised"));
            throw 1;
        } catch (int) {
            subWriteLog(QStringLiteral("the caller's report"));
        }
    }
    {
        const logbudget::Scope source(workstation(QStringLiteral("10.0.0.8")));
        subWriteLog(QStringLiteral("after the scope"));
    }
    EXPECT_EQ(count(QStringLiteral(" - raised\r\n")), 1);
    EXPECT_EQ(count(QStringLiteral(" - the caller's report\r\n")), 1);
    EXPECT_EQ(count(QStringLiteral("after the scope")), 0);
    logbudget::flush();
    EXPECT_TRUE(env.logText().contains(QStringLiteral("2 lines caused by 10.0.0.9 left out")));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("1 lines caused by 10.0.0.8 left out")));
}

// A group the share refused is the share's to tell: its source wrote a line
// of its minute before the share ran out, and spent nothing of its own. A
// peer that takes address after address once had each of them told apart
// as over its own minute, and the share's line missed them.
TEST(LogBudget, AGroupTheShareLeftOutIsToldByTheShare) {
    TempEnv env;
    appclock::freezeMonotonic(1000);
    const logbudget::Source source = workstation(QStringLiteral("10.0.0.9"));
    {
        const logbudget::Scope before(source);
        subWriteLog(QStringLiteral("its line before"));
    }
    for (int i = 1; i <= 64; ++i) {
        const logbudget::Scope spent(workstation(QStringLiteral("10.1.0.%1").arg(i)));
        subWriteLog(QString(logbudget::kAllBytesPerMinute / 64, u's'));
    }
    {
        const logbudget::Scope failing(source);
        const logbudget::Group failure;
        for (const char* line : {"failure a", "failure b", "failure c"}) subWriteLog(QLatin1String(line));
    }
    logbudget::flush();
    const QString text = env.logText();
    EXPECT_EQ(text.count(QStringLiteral(" - failure ")), 0);
    EXPECT_FALSE(text.contains(QStringLiteral("caused by 10.0.0.9 left out"))) << text.right(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3 lines caused by workstations left out (more than 256 KiB of theirs in a "
                                             "minute); most by 10.0.0.9 (3)\r\n")))
        << text.right(400).toStdString();
}

// Named connections flood texts past their shares as fast as they may, 149
// from addresses of their own, or 100 from the workstation's own address:
// each draws on its own share and never on another's, so that a
// workstation that sends a text of 400 characters every 7 s, within its
// share, has each written at once, in every minute of the pool (such a text
// once waited 30 to 80 s for the pool's next minute, the flood's reserves
// having spent it with the shares they had carried into it). What the flood
// owes waits, and the log grows by the pool a minute.
TEST(LogBudget, ATextWithinItsShareIsWrittenAtOnceWhateverTheOthersFlood) {
    const struct {
        const char* what;
        quint64 flooders;
        bool ownAddress;
    } floods[] = {{"149 from addresses of their own", 149, false}, {"100 from the workstation's address", 100, true}};
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.what);
        logbudget::reset();
        Cafe cafe(150);
        const TempEnv& env = cafe.env;
        const quint64 honest = flood.flooders + 1;
        for (quint64 c = 1; c <= honest; ++c) logbudget::openShare(c);
        appclock::advance(logbudget::kWindowMs);  // a minute's share each
        const qint64 before = QFileInfo(strLogFilePath).size();
        int sent = 0;
        for (int second = 0; second < 4 * 60; ++second) {
            for (quint64 c = 1; c <= flood.flooders; ++c) {
                const QString from =
                    flood.ownAddress ? cafe.address : QStringLiteral("10.5.%1.%2").arg(c / 200).arg(c % 200);
                const logbudget::Scope texts(logbudget::Source{from, true, c});
                subWriteLog(textOf(QStringLiteral("flood %1 %2").arg(c).arg(second)));
            }
            if (second % 7 == 3) {
                const logbudget::Scope texts(logbudget::Source{cafe.address, true, honest});
                subWriteLog(QStringLiteral("honest %1 ").arg(++sent) + QString(390, u'h'));
                ASSERT_EQ(env.logText().count(QStringLiteral(" - honest ")), sent) << second;
            }
            appclock::advance(1000);
            logbudget::writeOwed();
        }
        EXPECT_GT(logbudget::owedTexts(), 0);
        // The pool a minute, and the minute's shares the reserves held when
        // the flood began; the workstations' share besides.
        EXPECT_LE(QFileInfo(strLogFilePath).size() - before,
                  5 * logbudget::kPoolBytesPerMinute + 4 * logbudget::kAllBytesPerMinute + 16384);
        logbudget::reset();
    }
}
