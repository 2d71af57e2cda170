// The configuration push and the files after it, as a workstation receives
// them.
#include "support/link_fixture.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "server/admission.h"
#include "server/server_hooks.h"

#include <QFile>

using namespace protocol;

// Fixture for the settings push: every test connects fake workstations to the running server and
// checks the exact bytes they receive.
class Push : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // Pins the server clock so that the ServerDate message is byte-exact; the expected stream
        // in the first test carries this same 45000.5.
        appclock::setNow(fromDayNumber(45000.5));
    }
    // Connects and returns everything received once the connection is quiet.
    QByteArray receivedOnConnect(std::unique_ptr<FakeWorkstation>* keep = nullptr) {
        auto w = std::make_unique<FakeWorkstation>(server->listeningPort());
        EXPECT_TRUE(w->connectToServer());
        // KorvexConstants is the last settings message in the push, so waiting for it means the
        // settings are done. The settle that follows gives any file messages after it time to
        // arrive.
        EXPECT_TRUE(w->waitForReceived(QByteArray(out::KorvexConstants)));
        FakeWorkstation::settle(80);
        const QByteArray bytes = w->received();
        // Without `keep`, the workstation is destroyed when this returns, which closes its link.
        // Passing `keep` leaves the connection open for later checks.
        if (keep) *keep = std::move(w);
        return bytes;
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // An ASSERT inside a helper only returns from the helper, so a file that fails to open
        // leaves the test running without that file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray fileMessage(int kind, const QByteArray& bytes) {
        // One file message is the FileSend tag, the kind number, a T separator, the content and an
        // E terminator. For example, kind 5 with "L" gives FileSend "5" T "L" E.
        return QByteArray(out::FileSend) + QByteArray::number(kind) + T + bytes + E;
    }
};

TEST_F(Push, DefaultSettingsGiveTheseTwentySixMessagesByteForByte) {
    const QByteArray expected =
        QByteArray("%$&######AppVersion#1009300") + E +
        "%$&######ServerDate#45000.5" + E +
        "%$&##CurrencySymbol#\xDF" + T + "# ### ##0.#0 </currSymbol>" + E +
        "%$&##RatioDisconCon#100" + E +
        "%$&###OffPeakParams#100" + T + "0.2916666666666667" + T + "0.8333333333333334" + E +
        "%$&##WksnMsgOptions#1" + T + "5" + T + "2" + T + "0" + T + "0" + E +
        "%$&##ForceConnected#0" + E +
        "%$&ActivateSelfServ#0" + E +
        "%$&###ActivateCards#1" + E +
        "%$&#ActivateClients#1" + E +
        "%$&###PasswordAdmin#" + E +
        "%$&#####HideCardNum#0" + E +
        "%$&##SessBatchStart#0" + E +
        "%$&####SessBatchEnd#0" + E +
        "%$&##SessBatchStyle#1" + E +
        "%$&#####EnablePause#0" + E +
        "%$&WksnDefaultState#2" + E +
        "%$&#WksnDefaultMode#1" + E +
        "%$&####UsageDefault#2" + E +
        "%$&#DefaultLanguage#_en" + T + "0" + E +
        "%$&MsgLogoFilesType#0" + E +
        "%$&######KilledApps#1" + T + "1" + T + "1" + T + "1" + T + E +
        "%$&##SEssionCleanup#1" + T + "1" + T + "0" + T + "1" + T + "1" + T + "about:blank" + T + "1" + E +
        "%$&####PostPaidMode#1" + T + "0.003472222222222222" + T + "0.003472222222222222" + T + "2" + T +
        "0.003472222222222222" + E +
        "%$&DefaultRecharges#" + E +
        "%$&#KorvexConstants#255.255.255.255" + T + "50000" + T + "4647" + T + "4648" + T + "admin" + T +
        "</currSymbol>" + T + "90" + T + "0.001388888888888889" + T + "1" + T + "90000" + T + "2000" + T + "0" + T +
        "30" + T + "0" + T + "3" + T + "1" + T + "0" + T + "30" + T + "0.003472222222222222" + T + "5" + T + "30" + E;
    // The whole stream must match, so with default settings no file message follows the twenty-six
    // settings messages.
    EXPECT_EQ(receivedOnConnect(), expected);
    ASSERT_EQ(colWorkstations.count(), 1);
    const auto rec = record(1);
    EXPECT_EQ(rec->ChatHistory, QStringList{QString()});
    EXPECT_EQ(rec->Status, 1);
    EXPECT_TRUE(rec->AllowGroupControl);
    EXPECT_EQ(rec->SessionID, -1);
    EXPECT_EQ(rec->StickySessionID, -1);
}

TEST_F(Push, OperatorWithTheUnblockRightAddsHisCredentials) {
    objCurrentUser.login = QStringLiteral("nok");
    objCurrentUser.Passwd = QStringLiteral("pw");
    objCurrentUser.AccessUnblock = true;
    strAdminPassword = QStringLiteral("adm");
    const QByteArray got = receivedOnConnect();
    // 27 terminators are the default 26 plus the PasswordMangr message.
    EXPECT_EQ(got.count(E), 27);
    // The operator's login and password sit between PasswordAdmin and HideCardNum.
    EXPECT_TRUE(got.contains(QByteArray(out::PasswordAdmin) + "adm" + E + out::PasswordMangr + "nok" + T + "pw" + E +
                             out::HideCardNum));
}

TEST_F(Push, PostPaidTariffsSwitchSelfServiceOnAndAreListed) {
    intActivateSelfService = 1;
    qint16 askedMode = -1;
    // The hook replaces the tariff source and records which post-paid mode the push asks for.
    serverHooks().postPaidTariffs = [&](qint16 mode) {
        askedMode = mode;
        return QVector<PostPaidTariff>{{0.25, 1.5f}, {0.5, 3}};
    };
    const QByteArray got = receivedOnConnect();
    EXPECT_EQ(askedMode, 1);
    EXPECT_TRUE(got.contains(QByteArray(out::ActivateSelfServ) + "1" + E));
    // Each tariff is written as time T price T, and the list ends with E after the last T. The
    // float 1.5f prints as "1.5" and 3 prints as "3".
    EXPECT_TRUE(got.contains(QByteArray(out::DefaultRecharges) + "0.25" + T + "1.5" + T + "0.5" + T + "3" + T + E));
}

TEST_F(Push, LanguageSuffixIsEmptyWhenTheValueIsNoLongerThanTheProgramName) {
    for (const QString& language : {QStringLiteral("rorizarur"), QStringLiteral("ror")}) {
        strInterfaceLanguage = language;
        // `keep` is declared inside the loop, so each pass's workstation disconnects before the
        // next one connects.
        std::unique_ptr<FakeWorkstation> keep;
        EXPECT_TRUE(receivedOnConnect(&keep).contains(QByteArray(out::DefaultLanguage) + T + "0" + E));
    }
}

TEST_F(Push, FilesFollowInTheirOrderAndAMissingOneIsSkippedAndReportedOnce) {
    // The message switch turns on the message and logo files. The batch-end switch adds kind 10.
    intModifyMsgLogoFiles = 1;
    intBatchEndEnabled = 1;
    writeFile(strMsgPathBlocked, "B");
    writeFile(strMsgPathIntro, "I");
    writeFile(strLogoPath, "L");
    // no-credit message missing
    writeFile(strMsgPathSessionEnd, "S");
    writeFile(strMsgPathSessionPaused, "P");
    writeFile(strBatchEndPath, "@echo off\r\n");

    std::unique_ptr<FakeWorkstation> first;
    const QByteArray got = receivedOnConnect(&first);
    // Expected order is kinds 1, 0, 5, 3, 4, 10. The missing no-credit file (kind 2, see the third
    // connection) leaves no gap and no empty message.
    const QByteArray files = fileMessage(1, "B") + fileMessage(0, "I") + fileMessage(5, "L") + fileMessage(3, "S") +
                             fileMessage(4, "P") + fileMessage(10, "@echo off\r\n");
    // The files directly follow the last settings message's E terminator.
    EXPECT_TRUE(got.endsWith(E + files)) << got.right(300).constData();
    EXPECT_TRUE(first->isConnected());
    flushBoxes();
    // A single box, number 63, reports the missing file and names its path.
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{63});
    EXPECT_TRUE(env.presenter.last()->text.contains(strMsgPathNoCredit));

    // A second workstation gets the same files; the box is not shown again.
    std::unique_ptr<FakeWorkstation> second;
    EXPECT_TRUE(receivedOnConnect(&second).endsWith(files));
    flushBoxes();
    // Still one box after the second connection: the missing file is reported only once, not once
    // per workstation.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{63});
    EXPECT_EQ(colWorkstations.count(), 2);

    // Once it exists it is sent.
    writeFile(strMsgPathNoCredit, "N");
    std::unique_ptr<FakeWorkstation> third;
    // Once the file exists, kind 2 takes its place between the logo (5) and the session-end
    // message (3).
    EXPECT_TRUE(receivedOnConnect(&third).contains(fileMessage(5, "L") + fileMessage(2, "N") + fileMessage(3, "S")));
}

TEST_F(Push, BackgroundAndBatchFilesDoNotDependOnTheMessageSwitch) {
    intCleanupBackground = 1;
    strCleanupBackgroundPath = strDataFolder + QStringLiteral("/wall.bmp");
    intBatchStartEnabled = 1;
    writeFile(strCleanupBackgroundPath, "W");
    writeFile(strBatchStartPath, "S");
    // The message switch is off by default, so the intro file is skipped even though it exists on
    // disk.
    writeFile(strMsgPathIntro, "I");  // not sent: the message switch is off
    // Kind 7 is the cleanup background and kind 9 is the batch-start file, and both are still
    // sent.
    EXPECT_TRUE(receivedOnConnect().endsWith(E + fileMessage(7, "W") + fileMessage(9, "S")));
}

TEST_F(Push, RepeatedPushCanEndWithActivation) {
    auto w = connectWorkstation();
    EXPECT_TRUE(modFunctions::funWorkstationInit(*record(1), true));
    // Pushing again to the already-connected record with the second argument true ends the stream
    // with ActivateWksn.
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return w->received().endsWith(QByteArray(out::ActivateWksn) + E); }));
    EXPECT_EQ(w->received().count(E), 27);
}

TEST_F(Push, PostPaidTariffsComeFromTheTariffTableByMode) {
    intActivateSelfService = 1;
    const auto tariff = [](const char* caption, double time, double price, bool postPaid, int order) {
        // Each row is a recharges entry. Post-paid rows are the ones the push can list, and
        // usage_order decides their place in mode 2.
        dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, type_postpaid_ss, usage_order) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   QString::fromLatin1(caption), time, price, postPaid, order);
    };
    tariff("1 h", 1.0 / 24, 20, true, 2);
    tariff("30 min", 0.5 / 24, 12, true, 0);  // not offered outside mode 1
    tariff("2 h", 2.0 / 24, 35, true, 1);
    tariff("card", 0.25, 50, false, 3);       // not a post-paid tariff
    const auto listed = [](std::initializer_list<std::pair<double, const char*>> rows) {
        QByteArray m(out::DefaultRecharges);
        for (const auto& [time, price] : rows)
            m += modGlobalFunctions::funDblToStr(time).toLatin1() + T + price + T;
        return m + E;
    };

    std::unique_ptr<FakeWorkstation> keep;
    QByteArray got = receivedOnConnect(&keep);
    EXPECT_TRUE(got.contains(QByteArray(out::ActivateSelfServ) + "1" + E));
    // In mode 1 all three post-paid rows appear, ordered by time ascending. The non-post-paid card
    // row is left out.
    EXPECT_TRUE(got.contains(listed({{0.5 / 24, "12"}, {1.0 / 24, "20"}, {2.0 / 24, "35"}}))) << got.constData();

    intPostPaidMode = 2;
    std::unique_ptr<FakeWorkstation> second;
    got = receivedOnConnect(&second);
    // In mode 2 rows follow usage_order (2 h at 1, then 1 h at 2), and the row with usage_order 0
    // is dropped.
    EXPECT_TRUE(got.contains(listed({{2.0 / 24, "35"}, {1.0 / 24, "20"}}))) << got.constData();
}
