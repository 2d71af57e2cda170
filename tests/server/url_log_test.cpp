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

TEST_F(UrlLog, AnyFailureSwitchesLoggingOffAndTellsTheOperatorEachTime) {
    intLogURLs = 1;
    modFunctions::subProcessURL(*rec, {"42", "T"});  // the empty address was dropped by the split
    EXPECT_EQ(intLogURLs, 0);
    EXPECT_TRUE(rec->LastVisitedURL.isEmpty());
    EXPECT_TRUE(rec->LastVisitedTitle.isEmpty());

    intLogURLs = 1;
    serverHooks().addURL = [](qint32, qint32, const QString&, const QString&, qint32, const QString&, const QString&) {
        throw AppError(3315, QStringLiteral("Field cannot be a zero-length string"));
    };
    modFunctions::subProcessURL(*rec, {"42", "T", "http://z.example/"});
    EXPECT_EQ(intLogURLs, 0);
    modFunctions::subProcessURL(*rec, {"x", "T", "u"});  // a handle that is no number
    flushBoxes();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({1, 1, 1}));
    EXPECT_EQ(env.presenter.last()->text,
              QStringLiteral("A error has occured while logging customer URLs. This is probably due to a corrupted "
                             "database.\r\nURL logging has been deactivated."));
    EXPECT_EQ(env.logText().count(QStringLiteral("modFunctions.subProcessURLError")), 3);
}
