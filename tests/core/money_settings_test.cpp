// What a café sets for its money is what it gets after a restart, each value
// apart: the keep-credit constant of cards and the one of members, the
// off-peak ratio and the disconnected ratio. The hive is read and written
// here as the text it is, not through the program's store or bindings, so
// that a slip the program's reading and writing share (a value kept under
// the other's name, into the other's field, or as the other type) shows.
#include "core/constants.h"
#include "core/settings.h"
#include "core/system_settings.h"
#include "settings_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct MoneySettings {
    qint16 cardKeeps = 1, memberKeeps = 1;
    qint16 offPeak = 100, disconnected = 100;
};

// Each of the four its own value, so that two swapped read as others.
const MoneySettings kCases[] = {{0, 1, 37, 163}, {1, 0, 163, 37}};

void startUp() {
    platform::RegistryStore::resetAll();
    conConstRecord = clsConstRecord{};
    intRatioOffPeak = intRatioDisconnected = 100;
    modGlobalFunctions::subGetConstServ(conConstRecord);
    modFunctions::subGetSystemSettings();
}

MoneySettings inMemory() {
    return {conConstRecord.srvCrdKeepCredit, conConstRecord.srvCliKeepCredit, intRatioOffPeak, intRatioDisconnected};
}

void expectApart(const MoneySettings& got, const MoneySettings& set) {
    EXPECT_EQ(got.cardKeeps, set.cardKeeps) << "the cards' keep-credit constant";
    EXPECT_EQ(got.memberKeeps, set.memberKeeps) << "the members' keep-credit constant";
    EXPECT_EQ(got.offPeak, set.offPeak) << "the off-peak ratio";
    EXPECT_EQ(got.disconnected, set.disconnected) << "the disconnected ratio";
}

// The value line of `name` in `section` of a hive's text, as stored (the
// part after "="); empty when there is none.
QString storedLine(const QString& hive, const QString& section, const QString& name) {
    bool in = false;
    for (const QString& line : hive.split(u'\n')) {
        if (line.startsWith(u'[')) {
            in = line.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
            continue;
        }
        const QString head = u'"' + name + QStringLiteral("\"=");
        if (in && line.startsWith(head, Qt::CaseInsensitive)) return line.mid(head.size());
    }
    return {};
}

QString dword(int v) { return QStringLiteral("dword:%1").arg(v, 8, 16, QLatin1Char('0')); }
QString text(int v) { return QStringLiteral("\"%1\"").arg(v); }

QString hiveText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(MoneySettings, EachIsSavedUnderItsOwnNameAndReadBackApartAfterARestart) {
    for (const MoneySettings& set : kCases) {
        SCOPED_TRACE(set.cardKeeps);
        SettingsEnv env;
        startUp();
        conConstRecord.srvCrdKeepCredit = set.cardKeeps;
        conConstRecord.srvCliKeepCredit = set.memberKeeps;
        intRatioOffPeak = set.offPeak;
        intRatioDisconnected = set.disconnected;
        modFunctions::subSetSystemSettings();  // the options' save, which writes the constants too

        const QString hive = hiveText(env.machineHive());
        EXPECT_EQ(storedLine(hive, QStringLiteral("Constants"), QStringLiteral("srvCrdKeepCredit")), dword(set.cardKeeps));
        EXPECT_EQ(storedLine(hive, QStringLiteral("Constants"), QStringLiteral("srvCliKeepCredit")), dword(set.memberKeeps));
        EXPECT_EQ(storedLine(hive, QStringLiteral("Time ratios"), QStringLiteral("Off peak ratio")), text(set.offPeak));
        EXPECT_EQ(storedLine(hive, QStringLiteral("Time ratios"), QStringLiteral("Disconnected/connected")),
                  text(set.disconnected));

        startUp();
        expectApart(inMemory(), set);
    }
}

TEST(MoneySettings, EachIsReadApartFromAHiveWrittenByHand) {
    for (const MoneySettings& set : kCases) {
        SCOPED_TRACE(set.cardKeeps);
        SettingsEnv env;
        env.dataFolder();
        QFile f(env.machineHive());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Constants]\n\"srvCrdKeepCredit\"=%1\n\"srvCliKeepCredit\"=%2\n\n"
                               "[Time ratios]\n\"Off peak ratio\"=%3\n\"Disconnected/connected\"=%4\n")
                    .arg(dword(set.cardKeeps), dword(set.memberKeeps), text(set.offPeak), text(set.disconnected))
                    .toUtf8());
        f.close();
        startUp();
        expectApart(inMemory(), set);
    }
}
