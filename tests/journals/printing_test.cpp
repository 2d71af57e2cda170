// Printing of grids on the PDF default printer: pages, the repeated header,
// the page numbers, the question before a long printout.
#include "core/app_error.h"
#include "core/constants.h"
#include "core/messages.h"
#include "core/settings.h"
#include "journals/flex_grid.h"
#include "journals/printing.h"
#include "platform/default_printer.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        folder = env.root() + QStringLiteral("/printed");
        qputenv(printerlayer::kPdfPrinterVariable, folder.toUtf8());
        strDefaultPrinterName = printerlayer::defaultPrinterName();
        conConstRecord.srvPrintPageWarn = 10;
        conConstRecord.srvPrintMargin = 1.5f;
        grid.setCols(3);
        for (int c = 0; c < 3; ++c) {
            grid.setTextMatrix(0, c, QStringLiteral("Head %1").arg(c));
            grid.setColWidth(c, 2000);
        }
    }
    void TearDown() override {
        qunsetenv(printerlayer::kPdfPrinterVariable);
        strDefaultPrinterName.clear();
    }
    void fill(int dataRows) {
        grid.setRows(dataRows + 1);
        for (int r = 1; r <= dataRows; ++r) grid.setTextMatrix(r, 0, QStringLiteral("row %1").arg(r));
    }
    QStringList printed() const { return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name); }
    QByteArray pdf(const QString& name) const {
        QFile f(folder + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int pages(const QByteArray& pdf) {
        return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }

    TempEnv env;
    QString folder;
    FlexGrid grid;
};
}  // namespace

TEST_F(Printing, PagesFollowTheRowsAndLongPrintoutsAskFirst) {
    EXPECT_TRUE(strDefaultPrinterName.startsWith(QStringLiteral("PDF")));
    // One row: one landscape page.
    fill(1);
    modStats::subStatsPrint(&grid, QStringLiteral("บัญชีรายได้"));
    ASSERT_EQ(printed().size(), 1);
    const QByteArray one = pdf(printed()[0]);
    EXPECT_EQ(pages(one), 1);
    const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(one));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());  // landscape

    const auto pagesFor = [&](int rows) {
        QDir(folder).removeRecursively();
        fill(rows);
        modStats::subStatsPrint(&grid, QStringLiteral("t"));
        return printed().size() == 1 ? pages(pdf(printed()[0])) : -1;
    };
    // R, the rows of a page, for the PDF printer's paper (A4 or Letter by locale).
    const int R = journals::printRowsPerPage(journals::printPageCm(box.captured(1).toDouble() < 800), 1.5);
    EXPECT_GE(R, 10);
    // 2R + 1 rows: three pages, the last with one row.
    EXPECT_EQ(pagesFor(2 * R + 1), 3);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    // Up to the warning's page count prints at once, one page more asks
    // (No: nothing printed).
    conConstRecord.srvPrintPageWarn = 2;
    EXPECT_EQ(pagesFor(2 * R), 2);
    EXPECT_EQ(env.presenter.count(90), 0);
    QDir(folder).removeRecursively();
    fill(2 * R + 1);
    env.presenter.answer(modMessageManager::kNo);
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    EXPECT_EQ(env.presenter.count(90), 1);
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("3 pages")));
    EXPECT_TRUE(printed().isEmpty());

    // Only the header row: nothing printed, nothing asked.
    fill(0);
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(Printing, NothingWithoutADefaultPrinterAndAMarginWithoutRoomFails) {
    strDefaultPrinterName.clear();
    fill(3);
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    EXPECT_TRUE(printed().isEmpty());

    strDefaultPrinterName = printerlayer::defaultPrinterName();
    conConstRecord.srvPrintMargin = 9.5f;
    EXPECT_THROW(modStats::subStatsPrint(&grid, QStringLiteral("t")), AppError);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modStats.subStatsPrintError")));
    EXPECT_FALSE(journals::printing());
}

TEST(PrintPage, LetterAndTheOtherSize) {
    EXPECT_EQ(journals::printPageCm(true), QSizeF(27.94, 21.59));
    EXPECT_EQ(journals::printPageCm(false), QSizeF(29.7, 21.0));
}
