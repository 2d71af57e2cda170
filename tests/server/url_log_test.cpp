// The visited-page report and the URL log switch.
#include "support/link_fixture.h"

#include "core/app_error.h"
#include "core/settings.h"
#include "server/server_hooks.h"
#include "server/url_log.h"

class UrlLog : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        rec = std::make_shared<clsWorkstation>();
        rec->SessionID = 7;
        rec->CurrentCard->ID = 123456;
        rec->WorkstationName = QStringLiteral("PC-2");
        serverHooks().addURL = [this](qint32 session, qint32 card, const QString& login, const QString& name,
                                      qint32 hWnd, const QString& title, const QString& url) {
            rows << QStringList{QString::number(session), QString::number(card), login, name, QString::number(hWnd),
                                title, url};
        };
    }
    std::shared_ptr<clsWorkstation> rec;
    QList<QStringList> rows;
};

TEST_F(UrlLog, PageIsKeptAndLoggedWhileTheSwitchIsOn) {
    intLogURLs = 1;
    modFunctions::subProcessURL(*rec, {"42", "", "http://x.example/"});
    EXPECT_EQ(rec->LastVisitedTitle, QStringLiteral("Empty title"));
    EXPECT_EQ(rec->LastVisitedURL, QStringLiteral("http://x.example/"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], QStringList({"7", "123456", "", "PC-2", "42", "", "http://x.example/"}));

    intLogURLs = 0;
    modFunctions::subProcessURL(*rec, {"42", "T", "http://y.example/"});
    EXPECT_EQ(rec->LastVisitedURL, QStringLiteral("http://y.example/"));
    EXPECT_EQ(rows.size(), 1);
}

// The record keeps what the console shows of a page, however long its
// report; the URL log gets the report as it came.
TEST_F(UrlLog, TheRecordKeepsTheStartOfALongPage) {
    intLogURLs = 1;
    const QString title(1 << 20, u't'), url = QStringLiteral("http://x.example/") + QString(1 << 20, u'u');
    modFunctions::subProcessURL(*rec, {"42", title, url});
    EXPECT_EQ(rec->LastVisitedTitle, title.left(modFunctions::kKeptPageChars) + QStringLiteral("…"));
    EXPECT_EQ(rec->LastVisitedURL, url.left(modFunctions::kKeptPageChars) + QStringLiteral("…"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].mid(5), QStringList({title, url}));
}

// A report that cannot be read is the workstation's fault: it is refused
// with a log line that names the workstation, and the café's URL log stays
// on (one such report once switched it off for the rest of the run, with a
// box each).
TEST_F(UrlLog, AReportThatCannotBeReadIsRefusedAndLoggingStaysOn) {
    rec->Key = QStringLiteral("Key: 7");
    intLogURLs = 1;
    const struct {
        const char* what;
        QStringList fields;
    } cases[] = {
        {"an address missing (an empty last field is dropped)", {"42", "T"}},
        {"a handle that is no number", {"x", "T", "http://a.example/"}},
        {"a handle beyond 32 bits", {"4294967296", "T", "http://a.example/"}},
        {"no field at all", {}},
    };
    const QString line =
        QStringLiteral("modFunctions.subProcessURL: Key: 7 (workstation PC-2) sent a visited page that cannot be read; not kept: ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype lines = env.logText().count(line);
        modFunctions::subProcessURL(*rec, c.fields);
        EXPECT_EQ(intLogURLs, 1);
        EXPECT_TRUE(rows.isEmpty());
        EXPECT_TRUE(rec->LastVisitedURL.isEmpty());
        EXPECT_EQ(env.logText().count(line), lines + 1);
    }
    EXPECT_TRUE(env.logText().contains(line + QStringLiteral("x") + QLatin1String(protocol::kSeparator) +
                                       QStringLiteral("T") + QLatin1String(protocol::kSeparator) +
                                       QStringLiteral("http://a.example/")));

    // The log keeps no page without its workstation's name: the page of a
    // workstation that has not named itself is kept on its record only.
    rec->WorkstationName.clear();
    modFunctions::subProcessURL(*rec, {"42", "T", "http://a.example/"});
    EXPECT_EQ(intLogURLs, 1);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(rec->LastVisitedURL, QStringLiteral("http://a.example/"));
    EXPECT_TRUE(env.logText().contains(
        QStringLiteral("modFunctions.subProcessURL: Key: 7 has not named itself; visited page not logged: http://a.example/")));
    flushBoxes();
    EXPECT_TRUE(env.presenter.numbers().isEmpty());

    // From the link alike, and the next good report is stored.
    auto w = connectWorkstation();
    sendAndWait(*w, protocol::encode(protocol::in::WorkstationName, {"PC-9"}) +
                        protocol::encode(protocol::in::SessionURL, {"1", "T", ""}) +
                        protocol::encode(protocol::in::SessionURL, {"1", "T", "http://b.example/"}));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("(workstation PC-9, address 127.0.0.1) sent a visited page that cannot be read; not kept: 1") +
                                       QLatin1String(protocol::kSeparator) + QStringLiteral("T")));
    EXPECT_EQ(intLogURLs, 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].at(6), QStringLiteral("http://b.example/"));
}

// A failure of the URL log itself switches logging off for the rest of the
// run and tells the operator once: the reports after it are not written.
TEST_F(UrlLog, AFailedWriteSwitchesLoggingOffWithOneBox) {
    serverHooks().addURL = [this](qint32, qint32, const QString&, const QString&, qint32, const QString&, const QString&) {
        rows << QStringList();
        throw AppError(3315, QStringLiteral("Field cannot be a zero-length string"));
    };
    intLogURLs = 1;
    for (int i = 0; i < 5; ++i) modFunctions::subProcessURL(*rec, {"42", "T", "http://z.example/"});
    EXPECT_EQ(intLogURLs, 0);
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(rec->LastVisitedURL, QStringLiteral("http://z.example/"));
    flushBoxes();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({1}));
    EXPECT_EQ(env.presenter.last()->text,
              QStringLiteral("A error has occured while logging customer URLs. This is probably due to a corrupted "
                             "database.\r\nURL logging has been deactivated."));
    EXPECT_EQ(env.logText().count(QStringLiteral("modFunctions.subProcessURLError")), 1);
}
