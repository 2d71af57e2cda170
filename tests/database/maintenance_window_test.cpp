// The maintenance window, driven as an operator would.
#include "core/clock.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/frm_db_maintenance.h"
#include "database/printers.h"
#include "support/db_fixture.h"
#include "support/option_sets.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"
#include "support/toggle_ways.h"
#include "support/temp_env.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using modMessageManager::kNo;
using modMessageManager::kYes;

namespace {
// Reads a value from the DB section of the program's registry settings, and gives "-" when the
// value is absent, so a test can tell an unset value from any stored one.
QString dbSetting(const char* name) {
    return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("DB"), QString::fromLatin1(name), QStringLiteral("-"))
        .toString();
}

// Each test gets its own temporary environment and database, and the clock is fixed so that the
// purge cut-off and the dates in questions come out the same on every run.
struct MaintenanceWindow : ::testing::Test {
    TempEnv env;
    TestDatabase db{env};
    void SetUp() override {
        appclock::setNow(QDateTime(QDate(2024, 3, 15), QTime(14, 0)));
        ASSERT_TRUE(db.open());
        // The admin password and the compaction flag are program globals that the window reads and
        // sets, so both are reset before each test.
        strAdminPassword = QStringLiteral("admin pw");
        intDBCompact = 0;
    }
    // On the round indicator, where a click chooses the option.
    static void choose(QRadioButton* option) { QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2)); }
    // The option is chosen before typing because the password box and Apply start disabled, and
    // typing into a disabled box would leave it empty.
    void apply(frmDBMaintenance& w, QRadioButton* option, const QString& password) {
        choose(option);
        QTest::keyClicks(w.txtPassword, password);
        QTest::mouseClick(w.cmdApply, Qt::LeftButton);
    }
    // Clicks the centre of the row's rectangle in the viewport, so the selection goes through the
    // list's own mouse handling, as an operator's click does.
    void clickLine(frmDBMaintenance& w, int row) {
        const QRect r = w.lstRestore->visualItemRect(w.lstRestore->item(row));
        QTest::mouseClick(w.lstRestore->viewport(), Qt::LeftButton, {}, r.center());
    }
};
}  // namespace

// The cut-off spinner starts at 6 with a maximum of 48, and choosing one option enables its own
// controls and disables the other option's.
TEST_F(MaintenanceWindow, OpensWithNothingChosenAndEachOptionEnablesWhatItNeeds) {
    frmDBMaintenance w;
    w.show();
    EXPECT_EQ(w.windowTitle(), modFunctions::funLoadResString(10509));
    EXPECT_FALSE(w.optPurge->isChecked() || w.optRestore->isChecked());
    EXPECT_FALSE(w.cmdApply->isEnabled() || w.txtPassword->isEnabled());
    EXPECT_EQ(w.udPurgeCutoff->value(), 6);
    EXPECT_EQ(w.udPurgeCutoff->maximum(), 48);
    EXPECT_FALSE(w.chkIncludeIncome->isChecked());
    EXPECT_EQ(w.lblLastNetworkBackup->text(), modFunctions::funLoadResString(10745));

    choose(w.optPurge);
    EXPECT_TRUE(w.udPurgeCutoff->isEnabled() && w.chkIncludeIncome->isEnabled() && w.cmdApply->isEnabled());
    EXPECT_FALSE(w.lstRestore->isEnabled());
    choose(w.optRestore);
    EXPECT_TRUE(w.lstRestore->isEnabled() && w.txtPassword->isEnabled());
    EXPECT_FALSE(w.udPurgeCutoff->isEnabled() || w.chkIncludeIncome->isEnabled());
    // The two options, each in its own frame, are one set.
    EXPECT_EQ(clickThroughOptionSets({{w.optPurge, w.optRestore}}), QStringList());
}

TEST_F(MaintenanceWindow, AWrongPasswordIsRefusedAndEmptied) {
    dbMain.run(QStringLiteral("INSERT INTO events (date_stamp) VALUES (1)"));
    frmDBMaintenance w;
    w.show();
    // The password is compared case by case: "Admin pw" against "admin pw" fails, box 3 is the
    // only one shown, the box is emptied, the window stays open and the event row survives.
    apply(w, w.optPurge, QStringLiteral("Admin pw"));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{3});
    EXPECT_TRUE(w.txtPassword->text().isEmpty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM events")).toInt(), 1);
}

TEST_F(MaintenanceWindow, APurgeDeletesTheHistoryBeforeTheCutOffAndCompactsAtShutdown) {
    // Turns a date and time into the day number that date_stamp columns hold.
    auto at = [](int y, int m, int d, int h, int min) { return toDayNumber(QDateTime(QDate(y, m, d), QTime(h, min))); };
    // Two rows one minute apart straddle the cut-off: the row at 23:59 the day before the date in
    // the question is purged, and the row at midnight is kept.
    dbMain.run(QStringLiteral("INSERT INTO events (date_stamp, Label) VALUES (?, 'old'), (?, 'kept')"), at(2023, 9, 16, 23, 59),
               at(2023, 9, 17, 0, 0));
    // An income row far older than the cut-off survives, because the income box is left unticked.
    dbMain.run(QStringLiteral("INSERT INTO journ_income (date_stamp) VALUES (?)"), at(2023, 1, 1, 0, 0));
    frmDBMaintenance w;
    w.show();

    env.presenter.answer(kNo);  // message 54 answered No: nothing happens
    apply(w, w.optPurge, strAdminPassword);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{54});
    // The question shows the cut-off date in the locale's short format.
    EXPECT_TRUE(env.presenter.last()->text.contains(QLocale().toString(QDate(2023, 9, 17), QLocale::ShortFormat)));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM events")).toInt(), 2);

    env.presenter.answer(kYes);
    // The second click finds the option and password still in place, so only the answer differs
    // from the first try.
    QTest::mouseClick(w.cmdApply, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT group_concat(Label) FROM events")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM journ_income")).toInt(), 1);  // income not ticked
    // Compaction is requested through intDBCompact alone; the "Compact as shutdown" setting stays
    // unset and reads "-".
    EXPECT_EQ(intDBCompact, 1);
    EXPECT_EQ(dbSetting("Compact as shutdown"), QStringLiteral("-"));
}

TEST_F(MaintenanceWindow, ARestoreIsScheduledForTheChosenBackupAndTheServerCloses) {
    // The database is closed before copying so that each backup file is a complete copy.
    db.close();
    for (int n : {1, 2, 5}) QFile::copy(db.path(), dbfiles::backupPath(n));  // 5 is above "Max Backups"
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("DB"), QStringLiteral("Last workstation location"),
                                        QStringLiteral("W5"));
    int closes = 0;
    // The hook counts close requests instead of closing a main window, which the test does not
    // have.
    dbhooks::closeMainWindow = [&] { ++closes; };
    // Both flags start at 1 so the test can see a scheduled restore clear them.
    intDBBackup = 1;
    intDBCompact = 1;

    frmDBMaintenance w;
    w.show();
    ASSERT_EQ(w.lstRestore->count(), 2);
    EXPECT_EQ(w.lstRestore->item(1)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(w.lblLastNetworkBackup->text(), modFunctions::funLoadResString(10744) + QStringLiteral("W5."));
    QTextDocument tip;
    // The tooltip is HTML, so it is turned into plain text before its start and end are compared.
    tip.setHtml(w.lblLastNetworkBackup->toolTip());
    EXPECT_TRUE(tip.toPlainText().startsWith(QStringLiteral("The probable path of the backup on W5 is: ")));
    EXPECT_TRUE(tip.toPlainText().endsWith(QStringLiteral("/server_db_backup.mdb.")));

    // With no line chosen, Apply shows box 62 and "Restore backup" stays "0".
    apply(w, w.optRestore, strAdminPassword);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{62});  // no line chosen
    EXPECT_EQ(dbSetting("Restore backup"), QStringLiteral("0"));

    // Choosing backup 2 and answering Yes shows box 69 naming the line, stores 2 as the backup to
    // restore, clears both flags and hides the window.
    clickLine(w, 1);
    env.presenter.answer(kYes);
    QTest::mouseClick(w.cmdApply, Qt::LeftButton);
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{62, 69}));
    EXPECT_TRUE(env.presenter.last()->text.contains(w.lstRestore->item(1)->text()));
    EXPECT_EQ(dbSetting("Restore backup"), QStringLiteral("2"));
    EXPECT_EQ(intDBCompact, 0);
    EXPECT_EQ(intDBBackup, 0);
    EXPECT_FALSE(w.isVisible());
    // The close hook is checked only after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
}

// The journals are purged and committed before the visited URLs: a failure
// of the URL purge is only logged, and the file is compacted at shutdown all
// the same.
TEST_F(MaintenanceWindow, AFailingUrlPurgeIsLoggedAndThePurgeFinishes) {
    dbMain.run(QStringLiteral("INSERT INTO events (date_stamp, Label) VALUES (1, 'old')"));
    dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, url) VALUES (1, 'W', 'u')"));
    // The trigger aborts every delete on urls, so the URL purge fails while the journal purge
    // before it has already been committed.
    dbMain.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON urls BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    frmDBMaintenance w;
    w.show();
    env.presenter.answer(kYes);
    apply(w, w.optPurge, strAdminPassword);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{54});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM events")).toInt(), 0);
    EXPECT_EQ(dbMain.scalar(QStringLiteral("SELECT count(*) FROM urls")).toInt(), 1);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctionsDB.funDBPurgeURLsError")));
    EXPECT_EQ(intDBCompact, 1);
}

TEST_F(MaintenanceWindow, AFailingPurgeIsShownAndLeavesCancelUsable) {
    // An empty admin password is matched by an empty box, and dropping journ_sessions makes the
    // purge itself fail.
    strAdminPassword.clear();  // an empty password passes with an empty box
    dbMain.exec(QStringLiteral("DROP TABLE journ_sessions"));
    frmDBMaintenance w;
    w.show();
    env.presenter.answer(kYes);
    apply(w, w.optPurge, QString());
    // Box 54 is answered Yes and box 44 reports the failure; Apply is then disabled, Cancel still
    // closes the window, and compaction is not requested.
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{54, 44}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    EXPECT_FALSE(w.cmdApply->isEnabled());
    EXPECT_EQ(intDBCompact, 0);
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// What a screen reader meets: every control that takes input has a name,
// and no two controls share one (the purge's count, its arrows, the backups).
TEST_F(MaintenanceWindow, EveryControlIsNamedOnce) {
    frmDBMaintenance w;
    w.show();
    // Checks every input control of the shown window for a name, and checks that no two controls
    // share one.
    expectEveryControlNamedOnce(&w);
}

// What the keyboard meets: Tab reaches every control once a round, in
// reading order, with either option chosen.
TEST_F(MaintenanceWindow, TabWalksEveryControlInReadingOrder) {
    frmDBMaintenance w;
    w.show();
    // Both options are walked because each enables different controls, which changes what Tab can
    // reach.
    for (QRadioButton* option : {w.optPurge, w.optRestore}) {
        SCOPED_TRACE(option->objectName().toStdString());
        choose(option);
        expectTabWalksInReadingOrder(&w);
    }
}

// Whatever a click chooses, Space and a screen reader's Toggle choose, with
// the same effects: the purge's or the restore's controls enabled. A
// reader's Toggle chose the option and enabled nothing.
TEST_F(MaintenanceWindow, EachOptionAndCheckBoxReactsToTheKeysAndAReaderAsToAClick) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore chosen" : "purge chosen");
        // The builder makes a fresh window with the option already chosen for each way tried, so a
        // click, a key and a reader's Toggle each start from the same state.
        const QStringList faults = waysThatDifferFromAClick({[restore] {
                                                                 auto w = std::make_unique<frmDBMaintenance>();
                                                                 w->show();
                                                                 choose(restore ? w->optRestore : w->optPurge);
                                                                 return std::unique_ptr<QWidget>(w.release());
                                                             },
                                                             boxesAsked(env.presenter)});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}

// Whatever a click on Apply or Cancel does, Return, Enter and Space on it do,
// with either option chosen and the password typed (each question answered
// No): Return on Cancel never applies.
TEST_F(MaintenanceWindow, EachButtonIsPressedByItsKeysAsByAClick) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore chosen" : "purge chosen");
        const auto build = [this, restore] {
            // A No is queued for each fresh window, so any question that Apply raises is declined
            // and nothing is purged or scheduled between tries.
            env.presenter.answer(kNo);
            auto w = std::make_unique<frmDBMaintenance>();
            w->show();
            choose(restore ? w->optRestore : w->optPurge);
            // The password is set directly rather than typed, because only the button keys are
            // under test.
            w->txtPassword->setText(strAdminPassword);
            return std::unique_ptr<QWidget>(w.release());
        };
        const QStringList faults = keysThatDifferFromAClick({build, boxesAsked(env.presenter)});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}
