// Texts a workstation reports are stored no longer than the database declares
// them: its names at the link already, and again before every store, so that
// a peer's megabyte name neither fills the journals nor the settings hive.
#include "support/session_fixture.h"

#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "server/known_workstations.h"
#include "server/url_log.h"

#include <QFileInfo>

using namespace protocol;
using ReportedNames = SessionTest;

namespace {
const QString kWorkstation(900000, u'W');
const QString kComputer(900000, u'c');

int storedLength(const char* sql) { return dbMain.scalar(QString::fromLatin1(sql)).toInt(); }
}  // namespace

TEST_F(ReportedNames, NamesAreCutToFiftyCharactersAtTheLinkAndInEveryStore) {
    addCard({123456});
    intLogURLs = 1;
    auto w = station(1);
    send(*w, msg(in::WorkstationName, {kWorkstation}));
    send(*w, msg(in::ComputerName, {kComputer, "user", "0", "0200000000A1"}));
    EXPECT_EQ(record(1)->WorkstationName.size(), 50);
    EXPECT_EQ(record(1)->ComputerName.size(), 50);
    ASSERT_TRUE(colKnownWorkstations.item(QStringLiteral("0200000000A1")));
    EXPECT_EQ(colKnownWorkstations.item(QStringLiteral("0200000000A1"))->WorkstationName.size(), 50);
    EXPECT_LT(QFileInfo(env.machineHive()).size(), 4096);

    const qint32 id = openCardSession(*w, 123456);
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::SessionURL, {"1", "title", "http://a.example/"}));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(storedLength("SELECT length(workstation_name) FROM journ_sessions"), 50);
    EXPECT_EQ(storedLength("SELECT length(computer_name) FROM journ_sessions"), 50);
    EXPECT_EQ(storedLength("SELECT length(workstation_name) FROM urls"), 50);

    // A name that reached the record another way is cut where it is stored.
    record(1)->WorkstationName = kWorkstation;
    record(1)->ComputerName = kComputer;
    modFunctions::subProcessURL(*record(1), {"1", "t", "http://b.example/"});
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(storedLength("SELECT MAX(length(workstation_name)) FROM urls"), 50);
    EXPECT_EQ(storedLength("SELECT length(workstation_name) FROM journ_sessions"), 50);
    EXPECT_EQ(storedLength("SELECT length(computer_name) FROM journ_sessions"), 50);
    EXPECT_TRUE(sessionEnd(id).isNull());

    modFunctions::subUpdateWksnList(QStringLiteral("0200000000B2"), kWorkstation, 45000, false, true);
    EXPECT_EQ(colKnownWorkstations.item(QStringLiteral("0200000000B2"))->WorkstationName.size(), 50);
    EXPECT_LT(QFileInfo(env.machineHive()).size(), 4096);
}

// A list stored by an earlier run with long names is cut as it is loaded, and
// written back cut at the next report.
TEST_F(ReportedNames, LongNamesInTheStoredListAreCutWhenLoaded) {
    arrMacAddresses = QStringList({"0200000000AA", kWorkstation, "45000.5"});
    knownworkstations::subLoadKnownWorkstations();
    ASSERT_EQ(colKnownWorkstations.count(), 1);
    EXPECT_EQ(colKnownWorkstations.at(1)->WorkstationName.size(), 50);
    modFunctions::subUpdateWksnList(QStringLiteral("0200000000BB"), QStringLiteral("PC-2"), 45001, true, true);
    EXPECT_LT(QFileInfo(env.machineHive()).size(), 4096);
}
