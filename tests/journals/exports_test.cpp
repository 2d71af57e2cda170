// Text exports: the header lines, the rows as shown, quoting, the file's
// form, the default name and folder, and a file that cannot be written.
#include "core/messages.h"
#include "core/settings.h"
#include "journals/exports.h"
#include "journals/flex_grid.h"
#include "journals/journal_hooks.h"
#include "journals/stats.h"
#include "journals_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

using namespace journals;

namespace {
class Exports : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        w->sessionTab->subInitSessions(false);
        QDir().mkpath(strLastExportPath);
        journalHooks().chooseSaveFile = [this](QWidget*, const QString& title, const QString& initial, const QString& filter) {
            offered << initial;
            titles << title;
            filters << filter;
            return choices.isEmpty() ? QString() : choices.takeFirst();
        };
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList lines(const QString& path) { return QString::fromUtf8(read(path)).split(QStringLiteral("\r\n")); }

    QStringList choices, offered, titles, filters;
};
}  // namespace

TEST(ExportFields, OnlyCellsThatWouldSplitAreQuoted) {
    EXPECT_EQ(csvField(QStringLiteral("01:30:00")), QStringLiteral("01:30:00"));
    EXPECT_EQ(csvField(QStringLiteral("News, today")), QStringLiteral("\"News, today\""));
    EXPECT_EQ(csvField(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(csvField(QStringLiteral("two\nlines")), QStringLiteral("\"two\nlines\""));
    EXPECT_EQ(csvField(QString()), QString());
    EXPECT_EQ(defaultExportName(QStringLiteral("C:\\Exports\\"), QDate(2024, 1, 31), QStringLiteral("urls")),
              QStringLiteral("C:\\Exports\\20240131_korvex-urls.csv"));
    EXPECT_EQ(defaultExportName(QStringLiteral("/home/op/Desktop"), QDate(2024, 1, 31), QStringLiteral("sessions-stats")),
              QStringLiteral("/home/op/Desktop/20240131_korvex-sessions-stats.csv"));
}

TEST_F(Exports, SessionListFileHasTheHeaderThenEveryRowAsShown) {
    addSession(at(5, 9), hours(1), hours(0.5));
    addSession(at(5, 11), hours(1), hours(0.5), 0, 2, 100002, {}, QStringLiteral("PC, upstairs"));
    openSessionQuery(at(5), at(5));
    modStats::subFillSessionList();
    const QString path = env.root() + QStringLiteral("/reports/list.txt");
    QDir().mkpath(env.root() + QStringLiteral("/reports"));
    choices << path;
    modStats::subExportSessionList();

    EXPECT_TRUE(offered.value(0).endsWith(QStringLiteral("/20240320_korvex-การใช้บริการ.csv")));
    EXPECT_EQ(titles.value(0), QStringLiteral("Export displayed session list"));
    EXPECT_EQ(filters.value(0), QStringLiteral("csv file (comma separator) (*.csv)"));
    // The next export offers the folder just chosen.
    EXPECT_EQ(strLastExportPath, env.root() + QStringLiteral("/reports/"));

    const QByteArray bytes = read(path);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList l = lines(path);
    ASSERT_EQ(l.size(), 4 + 5 + 1);  // the last line ends too
    FlexGrid* g = w->session.fxgSession[3];
    EXPECT_EQ(l[0], QStringLiteral("RorizArur -Derava & Dovera,Session list export"));
    EXPECT_EQ(l[1], QStringLiteral("ตั้งแต่วันที่:,") + csvField(g->textMatrix(1, 0)));
    EXPECT_EQ(l[2], QStringLiteral("ถึงวันที่:,") + csvField(g->textMatrix(2, 0)));
    EXPECT_EQ(l[3], QString());
    EXPECT_EQ(l[4].split(u',').size(), 11);
    EXPECT_TRUE(l[6].contains(QStringLiteral(",\"PC, upstairs\",01:30:00,")));
    EXPECT_TRUE(l[7].startsWith(QStringLiteral("รวม (2รายการ),,,03:00:00")));
    EXPECT_EQ(l[9], QString());
}

TEST_F(Exports, EmptyViewsExportWithEmptyDatesAndCancelWritesNothing) {
    const QString urls = env.root() + QStringLiteral("/u.csv"), stats = env.root() + QStringLiteral("/s.csv");
    choices << urls << stats;
    modStats::subExportURLList();
    QStringList u = lines(urls);
    ASSERT_GE(u.size(), 6);
    EXPECT_EQ(u[1], QStringLiteral("ตั้งแต่วันที่:,"));
    EXPECT_EQ(u[2], QStringLiteral("ถึงวันที่:,"));
    EXPECT_EQ(u[5], QStringLiteral(",,,,"));

    modStats::subExportSessionStats();
    QStringList s = lines(stats);
    ASSERT_GE(s.size(), 6);
    EXPECT_EQ(s[2], QStringLiteral("ถึงวันที่:,"));
    EXPECT_EQ(env.presenter.boxes.size(), 0);

    const QString before = strLastExportPath;
    modStats::subExportSessionTimes();  // cancelled
    EXPECT_EQ(strLastExportPath, before);
}

TEST_F(Exports, AFileThatCannotBeOpenedAsksForAnotherOne) {
    const QString folder = env.root() + QStringLiteral("/taken");
    QDir().mkpath(folder + QStringLiteral("/x.csv"));  // a folder where the file would go
    choices << folder + QStringLiteral("/gone/x.csv") << folder + QStringLiteral("/x.csv") << folder + QStringLiteral("/y.csv");
    modStats::subExportURLList();
    ASSERT_EQ(env.presenter.count(48), 2);  // a folder that is not there, then a folder in the file's place
    EXPECT_TRUE(env.presenter.last()->text.contains(folder + QStringLiteral("/x.csv")));
    ASSERT_EQ(offered.size(), 3);
    EXPECT_TRUE(offered[2].startsWith(folder + QStringLiteral("/2024")));
    EXPECT_TRUE(offered[1].startsWith(QDir::homePath()));  // the folder chosen first is gone: home
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/y.csv")));
}

TEST_F(Exports, IncomeAmountsLoseTheirBlanksAndTheLastDateSkipsTheClosingRows) {
    strMonetaryFormat = QStringLiteral("# ### ##0.#0");
    addIncome(at(5, 9), 2, 1234.5, hours(1));
    addIncome(at(5, 10), 2, 20, hours(1));
    w->incomeTab->subInitIncome();
    w->income.chkTypeIncome[3]->setChecked(false);  // without counter sales: an average row
    modStats::subFillIncome(at(5), at(5), QStringLiteral("2,4"));
    const QString path = env.root() + QStringLiteral("/i.csv");
    choices << path;
    modStats::subExportIncome();
    const QStringList l = lines(path);
    FlexGrid* g = w->income.fxgIncome;
    ASSERT_EQ(g->rows(), 5);  // two rows, total, average
    EXPECT_EQ(l[2], QStringLiteral("ถึงวันที่:,") + csvField(g->textMatrix(2, 0)));
    EXPECT_TRUE(l[5].contains(QStringLiteral(",1234.50,tariff,")));
    EXPECT_EQ(g->textMatrix(1, 1), QStringLiteral("1 234.50"));
}
