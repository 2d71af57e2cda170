// The event journal with its levels and log echo, and the URL log.
#include "core/app_error.h"
#include "core/messages.h"
#include "core/program_switches.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/failure.h"
#include "database/journal.h"
#include "database/printers.h"
#include "support/db_fixture.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// Every event code the test writes, in the order it writes them; level 10 must store all of them.
const QList<qint32> kCodes = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                              21, 22, 23, 30, 40, 41, 50, 51, 52, 53, 54, 60, 61, 62, 63, 70};

// Reads the stored event types in insertion order, so the result can be compared with an ordered
// list.
QList<qint32> storedTypes() {
    QList<qint32> types;
    const sqlite::QueryResult rows = dbMain.query(QStringLiteral("SELECT Type FROM events ORDER BY rowid"));
    for (int r = 0; r < rows.count(); ++r) types << rows.value(r, 0).toInt();
    return types;
}

}  // namespace

TEST(EventJournal, TheCommandLineLevelDecidesWhichCodesAreStored) {
    const struct {
        qint16 level;
        QList<qint32> stored;
    } cases[] = {
        {0, {0, 1, 4, 5, 10, 11, 19, 40, 41}},
        {5, {0, 1, 2, 4, 5, 10, 11, 12, 16, 17, 18, 19, 22, 23, 40, 41, 54, 62, 63}},
        {10, kCodes},
    };
    // Each level gets a fresh environment and database, so only that level's rows are counted.
    // Each code is written with the level EventTypeCode::level gives it, and intEventLevel decides
    // which are kept.
    for (const auto& c : cases) {
        TempEnv env;
        TestDatabase db(env);
        ASSERT_TRUE(db.open());
        intEventLevel = c.level;
        for (qint32 code : kCodes)
            modFunctionsDB::subDBAddEvent(code, 0, 0, QString(), 0, QStringLiteral("e"), EventTypeCode::level(code));
        EXPECT_EQ(storedTypes(), c.stored) << "level " << c.level;
    }
}

TEST(EventJournal, RowsCarryTheirIdentifiersAndLongLabelsAreCutAndLoggedUpToAFewHundredCharacters) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    // Events are also written to the log.
    blnLogEvents = true;
    // A label of 250 characters: 240 Thai characters and 10 digits.
    const QString label = QString(240, u'ก') + QStringLiteral("0123456789");
    modFunctionsDB::subDBAddEvent(EventTypeCode::SessionOpened, 17, 123456, QStringLiteral("bob"), 9, label, 0);
    // An event at level 10 is filtered out at the level in force: it is neither stored nor logged.
    modFunctionsDB::subDBAddEvent(EventTypeCode::CardCreated, 0, 1, QString(), 0, QStringLiteral("filtered"), 10);

    const sqlite::QueryResult rows =
        dbMain.query(QStringLiteral("SELECT Type, session_id, card_id, client_login, income_id, date_stamp, Label FROM events"));
    // Only the first of the two events is stored.
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.value(0, 2).toInt(), 123456);
    EXPECT_EQ(rows.value(0, 3).toString(), QStringLiteral("bob"));
    EXPECT_EQ(rows.value(0, 4).toInt(), 9);
    // The date stamp is stored as a number, checked here only to be above 40000.
    EXPECT_GT(rows.value(0, 5).toDouble(), 40000.0);
    // The stored label is cut to 200 characters, while the log line below carries all 250.
    EXPECT_EQ(rows.value(0, 6).toString(), label.left(200));
    const QString log = env.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Event: Type 10 | Label: ") + label +
                             QStringLiteral(" | SessionID: 17 | CardID: 123456 | ClientLogin: bob")));
    EXPECT_FALSE(log.contains(QStringLiteral("filtered")));

    // A workstation's megabyte (a name in a label) reaches the log cut short.
    modFunctionsDB::subDBAddEvent(EventTypeCode::SessionOpened, 18, 0, QString(1000000, u'n'), 0,
                                  QStringLiteral("Open on ") + QString(1000000, u'x'), 0);
    // Only the text that this third event added to the log.
    const QString cut = env.logText().mid(log.size());
    // The label is cut to 300 characters ("Open on " plus 292), followed by an ellipsis and its
    // full length of 1000008.
    EXPECT_TRUE(cut.contains(QStringLiteral("Label: Open on ") + QString(292, u'x') + QStringLiteral("… (1000008 characters) | ")));
    EXPECT_TRUE(cut.contains(QStringLiteral("ClientLogin: ") + QString(300, u'n') + QStringLiteral("… (1000000 characters)")));
    // The whole log entry for the two huge fields stays under 1000 characters.
    EXPECT_LT(cut.size(), 1000);
}

// The database is never opened here.
TEST(EventJournal, WritingWithTheDatabaseClosedRaises4646) {
    TempEnv env;
    TestDatabase db(env);
    QString source;
    // Both writers raise 4646 with the database closed, and each logs its own "...Error" source.
    EXPECT_EQ(errorNumberOf([] { modFunctionsDB::subDBAddEvent(0, 0, 0, QString(), 0, QStringLiteral("x"), 0); }, &source), 4646);
    EXPECT_EQ(source, QStringLiteral("modFunctionsDB.subDBAddEventError"));
    EXPECT_EQ(errorNumberOf([] { modFunctionsDB::subDBAddURL(0, 0, QString(), QStringLiteral("W"), 0, QString(), QStringLiteral("u")); }), 4646);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.subDBAddURLError")));
}

TEST(UrlLog, PagesAreStoredCutTo200AndAPageWithoutTitleToo) {
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    // A title and an address of over 300 characters each are both stored cut to exactly 200.
    modFunctionsDB::subDBAddURL(5, 100001, QStringLiteral("bob"), QStringLiteral("W1"), 777, QString(300, u't'),
                                QStringLiteral("http://x/") + QString(300, u'u'));
    modFunctionsDB::subDBAddURL(5, 0, QString(), QStringLiteral("W1"), 0, QString(), QStringLiteral("http://untitled/"));
    const sqlite::QueryResult rows =
        dbMain.query(QStringLiteral("SELECT session_id, card_id, client_login, workstation_name, hWnd, title, url FROM urls ORDER BY ID"));
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.value(0, 4).toInt(), 777);
    EXPECT_EQ(rows.value(0, 5).toString().size(), 200);
    EXPECT_EQ(rows.value(0, 6).toString().size(), 200);
    // A page with no title is still stored, with an empty title.
    EXPECT_EQ(rows.value(1, 5).toString(), QString());
    // An address or workstation name must not be empty.
    EXPECT_EQ(errorNumberOf([] { modFunctionsDB::subDBAddURL(5, 0, QString(), QStringLiteral("W1"), 0, QStringLiteral("t"), QString()); }), 4646);
    // The failed call added no row.
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM urls")).toInt(), 2);
}

// A session is opened in one transaction that also writes its events. An
// unwritable log file must not bring its box up inside that transaction,
// where the half-second write-back would run and join it.
TEST(EventJournal, AnUnwritableLogNeverShowsItsBoxInsideATransaction) {
    // The log path points into a folder that does not exist, so writing the log fails.
    TempEnv env;
    TestDatabase db(env);
    ASSERT_TRUE(db.open());
    blnLogEvents = true;
    strLogFilePath = env.root() + QStringLiteral("/no/such/folder/a.log");
    // Records whether a transaction was open each time a message box is shown, and answers OK.
    struct Spy final : modMessageManager::Presenter {
        qint16 show(const modMessageManager::MessageBoxSpec&) override {
            shownInTransaction << dbMain.inTransaction();
            return modMessageManager::kOK;
        }
        QList<bool> shownInTransaction;
    } spy;
    modMessageManager::setPresenter(&spy);
    {
        sqlite::Transaction t(dbMain);
        modFunctionsDB::subDBAddEvent(EventTypeCode::SessionOpened, 1, 0, QString(), 0, QStringLiteral("opened"), 0);
        t.commit();
    }
    // Lets a deferred message box come up after the commit.
    QCoreApplication::processEvents();
    // The environment's presenter is put back before the spy goes out of scope.
    modMessageManager::setPresenter(&env.presenter);
    // Exactly one box was shown, and it came after the transaction had ended; the event row was
    // still committed.
    EXPECT_EQ(spy.shownInTransaction, QList<bool>{false});
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM events")).toInt(), 1);
}
