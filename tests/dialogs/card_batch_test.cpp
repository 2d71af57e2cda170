// Batch card generation: the rows of each card, the expiry of recharged
// cards, a batch stopped by a failure, and the batch dialog with its saved
// choices.
#include "dialogs_fixture.h"

#include "catalogue/catalogue_globals.h"
#include "core/clock.h"
#include "core/disk_full.h"
#include "core/helpers.h"
#include "core/program_switches.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "database/db_main.h"
#include "dialogs/card_batch.h"
#include "dialogs/frm_card_mass_add.h"
#include "journals/flex_grid.h"
#include "options/options_hooks.h"
#include "platform/registry_store.h"
#include "support/full_disk_box.h"
#include "support/option_sets.h"
#include "support/small_disk.h"
#include "support/day_units.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <optional>
#include <sqlite3.h>
#include <utility>

using namespace dialogs;

namespace {

// Day number of the given time on one fixed day, so expiries can be written as at(18) or at(0) +
// 7.
double at(int hour, int minute = 0) { return toDayNumber(QDateTime(QDate(2024, 3, 2), QTime(hour, minute))); }

// Reads a choice the dialog stored in the user's settings under "Card Generation". It gives an
// invalid QVariant when nothing was stored.
QVariant saved(const QString& name) {
    return modINIFileFunctions::GetRegUserSettings(resources::registryName(), QStringLiteral("Card Generation"), name,
                                                   QVariant(), modINIFileFunctions::REG_SZ);
}
// Stores a choice where the dialog reads it on opening, so a test can plant saved values before
// the dialog is built.
void save(const QString& name, const QString& value, qint32 type = modINIFileFunctions::REG_SZ) {
    modINIFileFunctions::SetRegUserSettings(resources::registryName(), QStringLiteral("Card Generation"), name, value, type);
}
}  // namespace

class Batch : public DialogTest {
protected:
    // Choices for cards recharged at once with a two-hour tariff priced 40. The validity count and
    // unit are passed in. The number list goes to the temporary folder.
    BatchChoices readyRecharged(qint32 quantity, qint16 validityType, qint32 validity) {
        BatchChoices c;
        c.recharge = true;
        c.quantity = quantity;
        c.comment = QStringLiteral("fair");
        c.cardType = QStringLiteral("VIP");
        c.listFolder = dir.path();
        c.tariff = {1, 2 * kHour, 40, validity, validityType, false, QStringLiteral("Two hours")};
        return c;
    }
    QTemporaryDir dir;
};

TEST_F(Batch, ReadyRechargedCardsEachGetTheirRowsAndAnHoursValidityFromTheStart) {
    intEventLevel = 10;
    // Unit 0 with a count of 3 is the three-hour validity that the comment below checks, counted
    // from 15:00.
    CardBatch batch(readyRecharged(3, 0, 3), at(15));
    ASSERT_TRUE(batch.begin());
    // Cards made at 15:00 still carry midnight of that day as their creation date, while the
    // expiry counts from the hour itself.
    batch.run({});
    ASSERT_EQ(batch.numbers().size(), 3);
    QSet<qint32> distinct(batch.numbers().begin(), batch.numbers().end());
    EXPECT_EQ(distinct.size(), 3);
    for (qint32 n : batch.numbers()) {
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT date_creation FROM cards WHERE ID = ?"), n).toDouble(), at(0));
        // A three-hour card made at 15:00 lasts until 18:00, not 03:00.
        EXPECT_NEAR(value(QStringLiteral("SELECT date_expiry FROM cards WHERE ID = ?"), n).toDouble(), at(18), 1e-9);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), n).toDouble(), 2 * kHour);
        EXPECT_EQ(value(QStringLiteral("SELECT type FROM cards WHERE ID = ?"), n).toString(), QStringLiteral("VIP"));
        // Every recharged card gets exactly two events of these two types.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM events WHERE card_id = ? AND Type IN (20, 21)"), n).toInt(), 2);
        // The label joins a fixed prefix, the credit as 02:00:00 and the tariff's caption.
        EXPECT_EQ(value(QStringLiteral("SELECT Label FROM journ_income WHERE card_id = ?"), n).toString(),
                  QStringLiteral("เพิ่มเวลา: 02:00:00 Two hours"));
    }
    // The number list is read back and split on CRLF. The first line is skipped, and the next
    // three must be the card numbers in the order numbers() gives them.
    const QStringList lines =
        QString::fromUtf8([&] {
            QFile f(batch.openPath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }())
            .split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.mid(1, 3), (QStringList{QString::number(batch.numbers()[0]), QString::number(batch.numbers()[1]),
                                            QString::number(batch.numbers()[2])}));
}

TEST_F(Batch, OtherValidityUnitsCountFromTheStartDay) {
    struct Case {
        qint16 unit;
        qint32 count;
        double expiry;
    };
    // For example, unit 3 with a count of 2 is expected to end 60 days after midnight of the start
    // day, unit 2 a week per count, unit 4 a year. Unit 7 gives no expiry at all (0).
    const Case cases[] = {{1, 2, at(0) + 2}, {2, 1, at(0) + 7}, {3, 2, at(0) + 60}, {4, 1, at(0) + 365}, {7, 1, 0}};
    for (const Case& c : cases) {
        SelectedTariff t;
        t.validityType = c.unit;
        t.validity = c.count;
        EXPECT_DOUBLE_EQ(batchCardExpiry(t, at(15)), c.expiry) << c.unit;
    }
}

TEST_F(Batch, PendingCardsWithoutATariffCarryZeroValues) {
    BatchChoices c;
    c.pending = true;
    c.quantity = 2;
    c.listFolder = dir.path();
    // Pending cards without recharge go only to cards_pending, with zero values and an empty
    // caption. No card row and no event is written.
    CardBatch batch(c, at(15));
    ASSERT_TRUE(batch.begin());
    batch.run({});
    EXPECT_EQ(count(QStringLiteral("cards_pending"),
                    QStringLiteral("WHERE time_credit = 0 AND price = 0 AND validity = 0 AND validity_type = 0 AND "
                                   "caption = '' AND unlimited_play = 0")),
              2);
    EXPECT_EQ(count(QStringLiteral("cards")), 0);
    EXPECT_EQ(count(QStringLiteral("events")), 0);
}

// The fourth card's insert fails: three cards are stored whole, the fourth
// left nothing behind, and the page holding the three numbers is written.
TEST_F(Batch, AFailureStopsAtTheFailingCardAndTheStoredNumbersReachTheirPage) {
    QFile t(dir.filePath(QStringLiteral("card.html")));
    t.open(QIODevice::WriteOnly);
    // The template holds ten placeholders, so all the cards stored before the failure land on the
    // first page.
    t.write(QByteArray("</crdNumber> ").repeated(10));
    t.close();
    // The income row is inserted after its card row. Once the fourth card is in, the fourth income
    // insert aborts, and the fourth card must be rolled back with it.
    dbMain.exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON journ_income WHEN (SELECT COUNT(*) FROM cards) > 3 "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    BatchChoices c = readyRecharged(25, 1, 30);
    c.sheets = true;
    c.templatePath = dir.filePath(QStringLiteral("card.html"));
    CardBatch batch(c, at(15));
    ASSERT_TRUE(batch.begin());
    // The failure reaches the caller as an exception. What was stored before it stays, and
    // numbers() lists just those three.
    EXPECT_ANY_THROW(batch.run({}));
    EXPECT_EQ(count(QStringLiteral("cards")), 3);
    EXPECT_EQ(count(QStringLiteral("journ_income")), 3);
    EXPECT_EQ(count(QStringLiteral("events"), QStringLiteral("WHERE Type = 21")), 3);
    ASSERT_EQ(batch.output()->pages().size(), 1);
    QFile page(batch.output()->pages().first());
    page.open(QIODevice::ReadOnly);
    const QByteArray text = page.readAll();
    for (qint32 n : batch.numbers()) EXPECT_TRUE(text.contains(QByteArray::number(n)));
    EXPECT_EQ(batch.numbers().size(), 3);
}

namespace {
// Stands for a kill at the worst instant, just after a commit: at every
// commit of the database, each card about to be stored must already be in a
// file of the output folder (temporary files not counted).
class CommitWatch {
public:
    explicit CommitWatch(QString folder) : folder_(std::move(folder)) {
        // The three hooks replace any hooks already set on the main connection. The destructor
        // clears them, so a watch must not outlive the test that made it.
        sqlite3_update_hook(dbMain.handle(), &CommitWatch::inserted, this);
        sqlite3_commit_hook(dbMain.handle(), &CommitWatch::committing, this);
        sqlite3_rollback_hook(dbMain.handle(), &CommitWatch::rolledBack, this);
    }
    ~CommitWatch() {
        sqlite3_update_hook(dbMain.handle(), nullptr, nullptr);
        sqlite3_commit_hook(dbMain.handle(), nullptr, nullptr);
        sqlite3_rollback_hook(dbMain.handle(), nullptr, nullptr);
    }
    int commits = 0;
    QList<qint64> unlisted;  // stored before any file listed them

private:
    // Collects the row ids of new cards and pending cards since the last commit. The row id is
    // later compared with the numbers in the files, so the check holds only while a card's number
    // is its row id.
    static void inserted(void* self, int op, const char*, const char* table, sqlite3_int64 row) {
        const QByteArray name(table);
        if (op == SQLITE_INSERT && (name == "cards" || name == "cards_pending"))
            static_cast<CommitWatch*>(self)->pending_ << row;
    }
    // Runs as each transaction commits. It reads every .txt and .html file of the folder and
    // records each pending row id that no file contains. Returning 0 lets the commit go ahead,
    // since SQLite turns a nonzero return into a rollback.
    static int committing(void* self) {
        auto* w = static_cast<CommitWatch*>(self);
        ++w->commits;
        QByteArray files;
        const QDir folder(w->folder_);
        for (const QString& name : folder.entryList({QStringLiteral("*.txt"), QStringLiteral("*.html")}, QDir::Files)) {
            QFile f(folder.filePath(name));
            if (f.open(QIODevice::ReadOnly)) files += f.readAll();
        }
        for (qint64 n : std::exchange(w->pending_, {}))
            if (!files.contains(QByteArray::number(n))) w->unlisted << n;
        return 0;
    }
    // Rows of a rolled-back transaction were never stored, so they are dropped unchecked.
    static void rolledBack(void* self) { static_cast<CommitWatch*>(self)->pending_.clear(); }

    QString folder_;
    QList<qint64> pending_;
};
}  // namespace

TEST_F(Batch, NoCardIsStoredBeforeAFileListsIt) {
    QFile t(dir.filePath(QStringLiteral("card.html")));
    t.open(QIODevice::WriteOnly);
    t.write(QByteArray("</crdNumber> ").repeated(4));
    t.close();
    // All four mixes of sheets or list and ready or pending cards are checked.
    for (const bool sheets : {false, true}) {
        for (const bool pending : {false, true}) {
            BatchChoices c = readyRecharged(10, 1, 30);
            c.pending = pending;
            c.sheets = sheets;
            c.templatePath = dir.filePath(QStringLiteral("card.html"));
            CardBatch batch(c, at(15));
            ASSERT_TRUE(batch.begin());
            // The watch starts after begin(), so only the commits of run() are checked.
            CommitWatch watch(dir.path());
            batch.run({});
            // At least one commit must have been seen, or an empty unlisted list would prove
            // nothing.
            EXPECT_GT(watch.commits, 0);
            EXPECT_TRUE(watch.unlisted.isEmpty()) << "sheets " << sheets << ", pending " << pending << ": "
                                                  << watch.unlisted.size() << " cards stored before any file listed them";
        }
    }
}

// The database refuses the second slice's commit after its number reached
// the page: the number leaves the page again, the first card stays.
TEST_F(Batch, ASliceThatCannotBeStoredLeavesTheFilesAgain) {
    QFile t(dir.filePath(QStringLiteral("card.html")));
    t.open(QIODevice::WriteOnly);
    t.write(QByteArray("</crdNumber> ").repeated(4));
    t.close();
    BatchChoices c = readyRecharged(3, 1, 30);
    c.sheets = true;
    c.templatePath = dir.filePath(QStringLiteral("card.html"));
    // A zero slice length stores one card per transaction, so the second commit is the second
    // card's.
    cardBatchSliceMs() = 0;  // one card a slice
    // The slice length is shared state, put back to 20 even when an assertion ends the test early.
    const auto slices = qScopeGuard([] { cardBatchSliceMs() = 20; });
    CardBatch batch(c, at(15));
    ASSERT_TRUE(batch.begin());
    int commits = 0;
    // The counting hook returns 1 on the second commit only. SQLite then rolls that commit back,
    // and run() throws.
    sqlite3_commit_hook(dbMain.handle(), [](void* n) { return int(++*static_cast<int*>(n) == 2); }, &commits);
    EXPECT_ANY_THROW(batch.run({}));
    sqlite3_commit_hook(dbMain.handle(), nullptr, nullptr);
    ASSERT_EQ(batch.numbers().size(), 1);
    EXPECT_EQ(count(QStringLiteral("cards")), 1);
    ASSERT_EQ(batch.output()->pages().size(), 1);
    QFile page(batch.output()->pages().first());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // Four placeholders in the template. The first is replaced by the stored card's number. The
    // second card's number is taken out again, so its placeholder and the other two remain.
    EXPECT_EQ(QString::fromUtf8(page.readAll()),
              QString::number(batch.numbers().first()) + QStringLiteral(" </crdNumber> </crdNumber> </crdNumber> "));
}

// ------------------------------------------------------------ the dialog

class MassAdd : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The last export folder is the default for the number list, so the list lands in the
        // temporary folder.
        strLastExportPath = dir.path();
    }
    QTemporaryDir dir;
};

TEST_F(MassAdd, FirstOpeningForAUser) {
    addTariff({QStringLiteral("One hour"), kHour, 25});
    addTariff({QStringLiteral("Two hours"), 2 * kHour, 45});
    frmCardMassAdd d(window.get());
    // The open flag is set as the dialog is built and cleared as it is rejected.
    EXPECT_TRUE(blnCardMassAddOpen);
    showAndActivate(d);
    EXPECT_TRUE(d.optCrdCreatePending->isChecked());
    EXPECT_TRUE(d.optRecharge->isChecked());
    EXPECT_TRUE(d.optCrdNumTemplate->isChecked());
    EXPECT_EQ(d.txtCardQuantity->text(), QStringLiteral("1"));
    EXPECT_EQ(d.txtCrdListPath->text(), dir.path());
    EXPECT_EQ(d.txtCrdTemplatePath->text(), env.dataFolder() + QStringLiteral("/Generated cards/card_template.html"));
    EXPECT_TRUE(QFile::exists(d.txtCrdTemplatePath->text()));
    EXPECT_EQ(d.cmbCrdType->currentText(), QStringLiteral("Normal"));
    // With two tariffs the recharge grid holds three rows.
    EXPECT_EQ(d.fxgRecharges->rows(), 3);
    EXPECT_EQ(d.fxgRecharges->accessibleName(), QStringLiteral("ตัวเลือกเวลา-สำหรับเติม"));  // the tariff list's caption
    // Recharge is chosen but no tariff row is selected yet, so Generate stays off. The list folder
    // is off too, as sheets from a template are chosen.
    EXPECT_FALSE(d.cmdGenerate->isEnabled());
    EXPECT_FALSE(d.txtCrdListPath->isEnabled());
    d.reject();
    EXPECT_FALSE(blnCardMassAddOpen);

    // An export folder this computer lacks (no desktop folder): the home folder.
    strLastExportPath = dir.filePath(QStringLiteral("Desktop/"));
    frmCardMassAdd again(window.get());
    showAndActivate(again);
    EXPECT_EQ(again.txtCrdListPath->text(), QDir::homePath() + u'/');
    again.reject();
}


TEST_F(MassAdd, TheKindTheRechargeAndTheOutputAreThreeSetsOfOptions) {
    addTariff({QStringLiteral("One hour"), kHour, 25});
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    // Each pair is clicked through, and the helper's list of complaints must come back empty.
    EXPECT_EQ(clickThroughOptionSets({{d.optCrdCreateEnabled, d.optCrdCreatePending},
                                      {d.optNoRecharge, d.optRecharge},
                                      {d.optCrdNumList, d.optCrdNumTemplate}}),
              QStringList());
}
TEST_F(MassAdd, SavedChoicesComeBackWithinTheirLimits) {
    for (int i = 1; i <= 4; ++i) addTariff({QStringLiteral("T%1").arg(i), i * kHour, 10.0 * i});
    arrCardTypes = {QStringLiteral("VIP"), QStringLiteral("Staff")};
    // Only four tariffs exist, so the saved row 7 is lowered to the last row, 4.
    save(QStringLiteral("Recharge Index"), QStringLiteral("7"));
    // A quantity over the limit of 10,000 is not clamped but replaced by 1. A card type no longer
    // listed falls back to Normal.
    save(QStringLiteral("Card Quantity"), QStringLiteral("20000"));
    save(QStringLiteral("Card Type"), QStringLiteral("Gone"));
    save(QStringLiteral("Card Recharged"), QStringLiteral("0"), modINIFileFunctions::REG_DWORD);
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    EXPECT_TRUE(d.optNoRecharge->isChecked());
    EXPECT_EQ(d.txtCardQuantity->text(), QStringLiteral("1"));
    EXPECT_EQ(d.cmbCrdType->currentText(), QStringLiteral("Normal"));
    // The type list holds Normal plus the two types in arrCardTypes.
    EXPECT_EQ(d.cmbCrdType->count(), 3);
    // Recharge chosen now selects the restored row (lowered to the last one).
    d.optRecharge->setChecked(true);
    EXPECT_EQ(d.selectedTariff().row, 4);
    EXPECT_EQ(d.selectedTariff().caption, QStringLiteral("T4"));
    EXPECT_DOUBLE_EQ(d.selectedTariff().time, 4 * kHour);
    // Once a tariff row is selected, Generate is on.
    EXPECT_TRUE(d.cmdGenerate->isEnabled());
    // No recharge clears the tariff, its unlimited flag included.
    d.optNoRecharge->setChecked(true);
    EXPECT_EQ(d.selectedTariff().row, 0);
    EXPECT_DOUBLE_EQ(d.selectedTariff().time, 0);
    d.reject();

    // Saved with recharge chosen, the row is selected as the dialog loads.
    save(QStringLiteral("Card Recharged"), QStringLiteral("1"), modINIFileFunctions::REG_DWORD);
    frmCardMassAdd again(window.get());
    showAndActivate(again);
    EXPECT_TRUE(again.optRecharge->isChecked());
    EXPECT_EQ(again.selectedTariff().row, 4);
    EXPECT_DOUBLE_EQ(again.selectedTariff().price, 40);
    EXPECT_TRUE(again.cmdGenerate->isEnabled());
}

TEST_F(MassAdd, NoCardTariffForcesNoRecharge) {
    // The last flag set on this tariff keeps it out of card recharges. The grid then has 21 rows,
    // yet it and the recharge option are off, and Generate needs no tariff.
    addTariff({QStringLiteral("members only"), kHour, 25, 30, 1, false, false, true});
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    EXPECT_EQ(d.fxgRecharges->rows(), 21);
    EXPECT_FALSE(d.fxgRecharges->isEnabled());
    EXPECT_TRUE(d.optNoRecharge->isChecked());
    EXPECT_FALSE(d.optRecharge->isEnabled());
    EXPECT_TRUE(d.cmdGenerate->isEnabled());
}

TEST_F(MassAdd, QuantityBoxKeepsItsLimits) {
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    d.txtCardQuantity->setFocus();
    d.txtCardQuantity->selectAll();
    // Letters are refused, so the box keeps 1.
    QTest::keyClicks(d.txtCardQuantity, QStringLiteral("abc"));
    EXPECT_EQ(d.txtCardQuantity->text(), QStringLiteral("1"));
    d.txtCardQuantity->selectAll();
    QTest::keyClicks(d.txtCardQuantity, QStringLiteral("12345"));
    // 12345 is typed, and leaving the box caps it to 10,000.
    d.txtCardQuantity_LostFocus();
    EXPECT_EQ(d.txtCardQuantity->text(), QStringLiteral("10000"));
    d.txtCardQuantity->setText(QStringLiteral("9999"));
    QTest::keyClick(d.txtCardQuantity, Qt::Key_Up);
    QTest::keyClick(d.txtCardQuantity, Qt::Key_Up);
    // From 9999 the first Up reaches 10,000 and the second stays there, both in the spinner and in
    // the box.
    EXPECT_EQ(d.udCardQuantity->value(), 10000);
    EXPECT_EQ(d.txtCardQuantity->text(), QStringLiteral("10000"));
}

TEST_F(MassAdd, CancelAtTheConfirmationChangesNothing) {
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    // A number list needs no template, so the confirmation box (86) is the first thing Generate
    // shows.
    d.optCrdNumList->setChecked(true);
    env.presenter.answer(modMessageManager::kCancel);
    d.cmdGenerate->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{86});
    EXPECT_EQ(count(QStringLiteral("cards_pending")), 0);
    // After Cancel: no pending card, no file in the list folder, no saved choice, and the dialog
    // stays open.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(saved(QStringLiteral("Card Quantity")).isValid());
    EXPECT_TRUE(d.isVisible());
}

// 25 ready cards recharged on the default template of ten: three pages,
// the choices saved, the dialog's controls off while it runs.
TEST_F(MassAdd, GeneratesReadyCardsOnSheetsAndSavesTheChoices) {
    addTariff({QStringLiteral("One hour"), kHour, 25});
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    d.optCrdCreateEnabled->setChecked(true);
    d.fxgRecharges->setRow(1);
    d.txtCardQuantity->setText(QStringLiteral("25"));
    d.txtCardQuantity_LostFocus();
    d.txtCrdComment->setText(QStringLiteral("fair"));
    bool controlsOff = false;
    QTimer probe;
    // A zero-interval timer fires whenever the event loop runs during the batch. It records
    // whether Generate was ever off meanwhile.
    QObject::connect(&probe, &QTimer::timeout, [&] { controlsOff = controlsOff || !d.cmdGenerate->isEnabled(); });
    probe.start(0);
    // The first box is answered OK to start the batch. The box after the batch is answered Cancel.
    env.presenter.answer(modMessageManager::kOK);
    env.presenter.answer(modMessageManager::kCancel);
    d.cmdGenerate->click();
    probe.stop();
    EXPECT_TRUE(controlsOff);
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{86, 89}));
    EXPECT_TRUE(env.presenter.boxes.first().text.contains(QStringLiteral("คูปองพร้อมใช้งาน")));
    EXPECT_EQ(count(QStringLiteral("cards"), QStringLiteral("WHERE comment = 'fair'")), 25);
    EXPECT_EQ(count(QStringLiteral("journ_income")), 25);
    const QStringList pages =
        QDir(env.dataFolder() + QStringLiteral("/Generated cards")).entryList({QStringLiteral("*_card_numbers_*.html")});
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages.last().endsWith(QStringLiteral("_03-03.html")));
    EXPECT_EQ(saved(QStringLiteral("Card Quantity")).toString(), QStringLiteral("25"));
    EXPECT_EQ(saved(QStringLiteral("Recharge Index")).toString(), QStringLiteral("1"));
    EXPECT_EQ(saved(QStringLiteral("Card Pending")).toString(), QStringLiteral("0"));
    EXPECT_EQ(saved(QStringLiteral("Card Comment")).toString(), QStringLiteral("fair"));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(MassAdd, PathsComeFromTheChoosers) {
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    QString title, prompt;
    // The folder chooser is replaced so the test can read its title and prompt and choose a path
    // without a window.
    optionsHooks().browseFolder = [&](QWidget*, const QString& t, const QString& p, const QString&) {
        title = t;
        prompt = p;
        return QStringLiteral("/tmp/chosen");
    };
    d.optCrdNumList->setChecked(true);
    d.cmdCrdListPath->click();
    resetOptionsHooks();
    EXPECT_EQ(d.txtCrdListPath->text(), QStringLiteral("/tmp/chosen"));
    EXPECT_EQ(title, QStringLiteral("Card number output folder"));
    EXPECT_EQ(prompt, QStringLiteral("Specify the output folder where Korvex will create the file containing the "
                                     "generated card numbers."));

    // The template: a file that is gone starts the chooser on the desktop.
    QString start, filter;
    const QString chosen = dir.filePath(QStringLiteral("mine.html"));
    // The file chooser is replaced in the same way. Passing nullptr afterwards restores the normal
    // one.
    apphooks::setFileChooser([&](QWidget*, const QString& t, const QString& from, const QString& f) {
        title = t;
        start = from;
        filter = f;
        return chosen;
    });
    d.optCrdNumTemplate->setChecked(true);
    d.txtCrdTemplatePath->setText(dir.filePath(QStringLiteral("gone.html")));
    // The template path names a missing file, so the chooser starts on the desktop.
    d.cmdCrdTemplatePath->click();
    apphooks::setFileChooser(nullptr);
    EXPECT_EQ(d.txtCrdTemplatePath->text(), chosen);
    EXPECT_EQ(d.txtCrdTemplatePath->toolTip(), chosen);
    EXPECT_EQ(title, QStringLiteral("RorizArur -Derava & Dovera - สร้างคูปองตาม ต้นแบบนี้  template file"));
    EXPECT_EQ(start, modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP));
    // The filter holds three entries joined by Qt's ";;" separator, the first for .html and .htm
    // files.
    const QStringList filters = filter.split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 3) << filter.toStdString();
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("HTML document")) && filters[0].endsWith(QStringLiteral("(*.html *.htm)")));
}

// The quantity confirmed is the quantity made, however the operator reaches
// Generate: Enter in the box, or a number beyond the limits left behind.
TEST_F(MassAdd, TheConfirmedQuantityIsTheQuantityMade) {
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    d.optCrdNumList->setChecked(true);
    d.optNoRecharge->setChecked(true);
    struct Case {
        const char* typed;
        bool leaveBox;
        const char* shown;
        qint32 made;  // the spinner's value, which the batch makes
    };
    // In order: an emptied box keeps the spinner's last value.
    const Case cases[] = {{"3", false, "3", 3}, {"", false, "3", 3}, {"12345", true, "10000", 10000}, {"0", true, "1", 1}};
    for (const Case& c : cases) {
        env.presenter.boxes.clear();
        // Each case cancels at the confirmation, so the same dialog serves the next case.
        env.presenter.answer(modMessageManager::kCancel);
        d.txtCardQuantity->setFocus();
        d.txtCardQuantity->selectAll();
        QTest::keyClick(d.txtCardQuantity, Qt::Key_Delete);
        QTest::keyClicks(d.txtCardQuantity, QString::fromLatin1(c.typed));
        if (c.leaveBox) {
            d.txtCrdComment->setFocus();
            d.cmdGenerate->click();
        } else {
            // Return in the quantity box reaches Generate, so the value confirmed must be the one
            // typed without leaving the box.
            QTest::keyClick(d.txtCardQuantity, Qt::Key_Return);
        }
        ASSERT_EQ(env.presenter.numbers(), QList<qint32>{86}) << c.typed;
        EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("จำนวน: %1\r\n").arg(QLatin1String(c.shown))))
            << c.typed << " " << env.presenter.last()->text.toStdString();
        EXPECT_EQ(d.udCardQuantity->value(), c.made) << c.typed;
    }
}

// While a batch runs neither Esc nor the window's close ends the dialog.
TEST_F(MassAdd, TheDialogStaysWhileABatchRuns) {
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    d.optCrdNumList->setChecked(true);
    d.optNoRecharge->setChecked(true);
    d.txtCardQuantity->setText(QStringLiteral("5"));
    d.txtCardQuantity_LostFocus();
    // A zero slice length runs the event loop after every card, so the queued Escape and close
    // arrive while the batch runs.
    cardBatchSliceMs() = 0;  // the event loop runs after every card
    const auto slices = qScopeGuard([] { cardBatchSliceMs() = 20; });
    bool visibleDuring = true, openDuring = true;
    int probes = 0;
    // While the confirmation box is open, a zero-delay timer is queued. It fires once the batch
    // runs, presses Escape, closes the dialog, and then queues a probe that reads the dialog's
    // state.
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.number != 86) return;
        QTimer::singleShot(0, &d, [&] {
            QTest::keyClick(&d, Qt::Key_Escape);
            d.close();
            QTimer::singleShot(0, &d, [&] {
                ++probes;
                visibleDuring = d.isVisible();
                openDuring = blnCardMassAddOpen;
            });
        });
    };
    env.presenter.answer(modMessageManager::kOK);
    env.presenter.answer(modMessageManager::kCancel);
    d.cmdGenerate->click();
    // The probe ran exactly once and saw the dialog still shown and still marked open.
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(visibleDuring);
    EXPECT_TRUE(openDuring);
    EXPECT_EQ(count(QStringLiteral("cards_pending")), 5);
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{86, 89}));
    // All five pending cards were stored. Only after the box that follows the batch is the dialog
    // gone.
    EXPECT_FALSE(d.isVisible());
}

// On a full disk the box says so (not the handler's name); no card is stored
// that no file lists, nothing cut is left, and the dialog stays open.
TEST_F(MassAdd, AFullDiskIsNamedAndStoresNoUnlistedCard) {
    const QString folder = dir.filePath(QStringLiteral("stick"));
    SmallDisk disk(folder, "64k");
    // The small disk may not be mountable on this machine; the test is then skipped with the
    // reason.
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString templatePath = folder + QStringLiteral("/card.html");
    {
        QFile t(templatePath);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        // The template is written while the disk still has room. fill() then leaves none.
        t.write(QByteArray("</crdNumber> ").repeated(4));
    }
    disk.fill();
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    d.optNoRecharge->setChecked(true);
    d.txtCrdListPath->setText(folder);
    d.txtCrdTemplatePath->setText(templatePath);
    d.txtCardQuantity->setText(QStringLiteral("6"));
    d.txtCardQuantity_LostFocus();
    for (QRadioButton* output : {d.optCrdNumList, d.optCrdNumTemplate}) {
        output->setChecked(true);
        env.presenter.boxes.clear();
        env.presenter.answer(modMessageManager::kOK);
        d.cmdGenerate->click();
        // Both outputs show the confirmation box and then box 93, and the last box names the
        // folder.
        EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{86, 93})) << output->objectName().toStdString();
        EXPECT_TRUE(env.presenter.last()->text.contains(folder)) << env.presenter.last()->text.toStdString();
        EXPECT_EQ(count(QStringLiteral("cards_pending")), 0);
        // Neither a partial list nor a partial page is left. The folder holds only the template
        // and the filler.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("card.html"), QStringLiteral("filler")}));
        EXPECT_TRUE(d.isVisible());
        // The dialog stays usable, with Generate on again.
        EXPECT_TRUE(d.cmdGenerate->isEnabled());
    }
}

// The data folder (database, log, default template) on a small disk of its
// own, as the full disk's box is set up in the program; full() fills it.
class FullDataFolder : public MassAdd {
protected:
    void SetUp() override {
        MassAdd::SetUp();
        // The small disk is mounted on the data folder itself. The database is then closed and
        // opened again, so it is opened there.
        disk.emplace(env.dataFolder());
        if (!disk->mounted()) GTEST_SKIP() << disk->why().toStdString();
        db.close();
        platform::RegistryStore::resetAll();
        ASSERT_TRUE(db.open());
    }
    void full() {
        dbMain.checkpoint();  // the database's log emptied: new rows need room of their own
        disk->fill();
    }
    // Generate with the box answered OK and the one after it Cancel.
    void generate(frmCardMassAdd& d) {
        env.presenter.boxes.clear();
        env.presenter.answer(modMessageManager::kOK);
        env.presenter.answer(modMessageManager::kCancel);
        d.cmdGenerate->click();
        // Lets work queued by the batch finish before the test reads the boxes.
        QCoreApplication::processEvents();
    }
    std::optional<SmallDisk> disk;
    const FullDiskBox box;
};

// On a full data folder the default template cannot be written and no card
// can be stored. The operator sees the full disk's box (as the dialog opens,
// and again for Generate), never the handler's failure box; no card is
// stored and the dialog stays open.
TEST_F(FullDataFolder, TheFullDiskBoxAloneIsShown) {
    full();
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    // Opening on the full folder shows box 1 once. The path still names the default template,
    // which does not exist.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{1});
    EXPECT_EQ(d.txtCrdTemplatePath->text(), defaultCardTemplatePath());
    EXPECT_FALSE(QFile::exists(defaultCardTemplatePath()));
    d.optNoRecharge->setChecked(true);
    d.txtCardQuantity->setText(QStringLiteral("3"));
    d.txtCardQuantity_LostFocus();
    // Sheets on the default template, which is missing; a list on a disk
    // with room, while the cards cannot be stored.
    for (QRadioButton* output : {d.optCrdNumTemplate, d.optCrdNumList}) {
        SCOPED_TRACE(output->objectName().toStdString());
        output->setChecked(true);
        generate(d);
        // Both outputs show the confirmation and then box 1 naming the data folder: no card is
        // stored and the dialog stays.
        EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{86, 1}));
        EXPECT_TRUE(env.presenter.last()->text.contains(env.dataFolder())) << env.presenter.last()->text.toStdString();
        EXPECT_EQ(count(QStringLiteral("cards_pending")), 0);
        EXPECT_TRUE(d.isVisible());
    }

    // Room again: the template is written as Generate begins.
    disk->makeRoom();
    // The room check is run again after space is freed, so the next Generate writes the default
    // template first and then stores the three pending cards.
    diskfull::checkRoom();
    d.optCrdNumTemplate->setChecked(true);
    generate(d);
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{86, 89}));
    EXPECT_EQ(count(QStringLiteral("cards_pending")), 3);
    EXPECT_TRUE(QFile::exists(defaultCardTemplatePath()));
}

// A number list in the full data folder cannot be begun: the failure's log
// line cannot be written either, and of the two full-disk boxes (the list
// file's, the data folder's) the operator sees one.
TEST_F(FullDataFolder, AListThatCannotBeWrittenThereShowsOneBox) {
    // The template is written before the disk fills, so the dialog opens without any box.
    ensureDefaultCardTemplate();
    full();
    frmCardMassAdd d(window.get());
    showAndActivate(d);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    d.optNoRecharge->setChecked(true);
    d.optCrdNumList->setChecked(true);
    // The list goes to the full data folder. After the confirmation only box 1 appears, no card is
    // stored, and no card_numbers file is left behind.
    d.txtCrdListPath->setText(env.dataFolder());
    generate(d);
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{86, 1}));
    EXPECT_TRUE(env.presenter.last()->text.contains(env.dataFolder())) << env.presenter.last()->text.toStdString();
    EXPECT_EQ(count(QStringLiteral("cards_pending")), 0);
    EXPECT_TRUE(QDir(env.dataFolder()).entryList({QStringLiteral("*card_numbers*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(d.isVisible());
}
