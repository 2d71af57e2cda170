// Printing of grids on the PDF default printer: pages, the repeated header,
// the page numbers, the question before a long printout.
#include "core/app_error.h"
#include "core/constants.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/twips.h"
#include "journals/flex_grid.h"
#include "journals/printing.h"
#include "platform/default_printer.h"
#include "journals_fixture.h"
#include "support/temp_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPaintEngine>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <climits>

namespace {
// A paint device that keeps the texts painted on it and draws nothing else.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(const QSize& size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    mutable Engine engine_;
    QSize size_;
};

// The header texts each page of a printout paints, page by page ("k/P" of
// its page line), taken from the page while its rows are copied.
class PageWatch {
public:
    QMap<QString, QStringList> headers;  // "k/P" -> the headers painted

private:
    bool look() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != QStringLiteral("frmStatsPrint")) continue;
            const QRegularExpressionMatch page =
                QRegularExpression(QStringLiteral("(\\d+/\\d+)\\s*$")).match(top->findChild<QLabel*>(QStringLiteral("lblDtePage"))->text());
            if (!page.hasMatch() || headers.contains(page.captured(1))) continue;
            TextRecorder recorder(top->size());
            top->render(&recorder);
            headers[page.captured(1)] = recorder.texts().filter(QRegularExpression(QStringLiteral("^Head \\d+$")));
        }
        return false;
    }
    EveryTurn turns_{[this] { return look(); }};
};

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
    // The text of a page of a printout as a PDF reader extracts it
    // (pdftotext); with `boxes`, each word with its box in points.
    QString pageText(const QString& name, int page, bool boxes = false) const {
        QProcess p;
        const QString n = QString::number(page);
        QStringList args{QStringLiteral("-f"), n, QStringLiteral("-l"), n, folder + u'/' + name, QStringLiteral("-")};
        if (boxes) args.prepend(QStringLiteral("-bbox"));
        p.start(QStringLiteral("pdftotext"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext (poppler-utils, scripts/install-deps): " << p.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QMap<QString, QRectF> wordBoxes(const QString& name, int page) const {
        QMap<QString, QRectF> boxes;
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        for (const QRegularExpressionMatch& m : word.globalMatch(pageText(name, page, true)))
            boxes.insert(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
        return boxes;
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

// What a reader of the PDF searches and copies: the title, the page line,
// the headers and every column's values, as text on the page that prints them.
TEST_F(Printing, PagesCarryTheirTextsAsText) {
    const bool letter = printerlayer::openDefaultPrinter()->pageLayout().pageSize().id() == QPageSize::Letter;
    const int R = journals::printRowsPerPage(journals::printPageCm(letter), 1.5);
    grid.setRows(2 * R + 2);
    for (int r = 1; r < grid.rows(); ++r)
        for (int c = 0; c < 3; ++c) grid.setTextMatrix(r, c, QStringLiteral("R%1C%2").arg(r, 3, 10, QChar(u'0')).arg(c));
    modStats::subStatsPrint(&grid, QStringLiteral("Sessions - URL list"));
    ASSERT_EQ(printed().size(), 1);
    const QString name = printed()[0];
    ASSERT_EQ(pages(pdf(name)), 3);
    const auto cell = [](int r, int c) { return QStringLiteral("R%1C%2").arg(r, 3, 10, QChar(u'0')).arg(c); };
    for (int k = 1; k <= 3; ++k) {
        const QString text = pageText(name, k);
        EXPECT_TRUE(text.contains(QStringLiteral("Korvex - Sessions - URL list"))) << k << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1/3").arg(k))) << k;
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(text.contains(QStringLiteral("Head %1").arg(c))) << k;
            // The page's first and last rows, and neither neighbour beyond them.
            const int first = 1 + (k - 1) * R, last = std::min(k * R, 2 * R + 1);
            EXPECT_TRUE(text.contains(cell(first, c))) << k << " " << first;
            EXPECT_TRUE(text.contains(cell(last, c))) << k << " " << last;
            EXPECT_FALSE(text.contains(cell(first - 1, c))) << k;
            EXPECT_FALSE(text.contains(cell(last + 1, c))) << k;
        }
    }
}

// Thai texts (in a Thai font, taller above and below the line than the
// Latin one) keep the line of the Latin texts beside them: a page played back
// from a recording laid them out again from their top, lower than the rest
// (the title's cut at the bottom).
TEST_F(Printing, ThaiTextsKeepTheLineOfTheTextsBesideThem) {
    fill(1);
    grid.setTextMatrix(1, 0, QStringLiteral("Average รวม"));
    modStats::subStatsPrint(&grid, QStringLiteral("บัญชี"));
    ASSERT_EQ(printed().size(), 1);
    const QMap<QString, QRectF> words = wordBoxes(printed()[0], 1);
    for (const auto& [latin, thai] : {std::pair{"Korvex", "บัญชี"}, std::pair{"Average", "รวม"}}) {
        ASSERT_TRUE(words.contains(QString::fromUtf8(latin)) && words.contains(QString::fromUtf8(thai))) << QStringList(words.keys()).join(u' ').toStdString();
        const QRectF a = words.value(QString::fromUtf8(latin)), b = words.value(QString::fromUtf8(thai));
        EXPECT_LT(b.top(), a.top() - 0.5) << latin;
        EXPECT_GT(b.bottom(), a.bottom() + 0.5) << latin;
    }
}

// A share ("%") stays on the page of the value it belongs to when the
// columns go on in bands: seven columns fill a page, so the break would fall
// between the value of column 6 and its share in column 7.
TEST_F(Printing, AShareIsNeverPartedFromItsValue) {
    grid.setCols(9);
    for (int c = 0; c < 9; ++c) {
        grid.setTextMatrix(0, c, c == 7 ? QStringLiteral("%") : QStringLiteral("Head %1").arg(c));
        grid.setColWidth(c, 2000);
    }
    fill(1);
    grid.setTextMatrix(1, 6, QStringLiteral("05:00:00"));
    grid.setTextMatrix(1, 7, QStringLiteral("50"));
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    ASSERT_EQ(printed().size(), 1);
    ASSERT_EQ(pages(pdf(printed()[0])), 2);
    const QString one = pageText(printed()[0], 1), two = pageText(printed()[0], 2);
    EXPECT_TRUE(one.contains(QStringLiteral("Head 5")));
    EXPECT_FALSE(one.contains(QStringLiteral("Head 6")));
    EXPECT_FALSE(one.contains(u'%'));
    EXPECT_TRUE(two.contains(QStringLiteral("Head 0")));  // the first column again
    EXPECT_TRUE(two.contains(QStringLiteral("Head 6")));
    EXPECT_TRUE(two.contains(QStringLiteral("05:00:00")));
    EXPECT_TRUE(two.contains(u'%'));
    EXPECT_TRUE(two.contains(QStringLiteral("Head 8")));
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

TEST_F(Printing, ColumnsPastThePageWidthGoOnFollowingPagesAfterTheFirstColumn) {
    // 19 columns of 2000 twips (3.5 cm): seven fill the 26.7 cm (or 24.9 cm
    // on Letter) between the margins, then six after the repeated first column.
    grid.setCols(19);
    for (int c = 0; c < 19; ++c) {
        grid.setTextMatrix(0, c, QStringLiteral("Head %1").arg(c));
        grid.setColWidth(c, 2000);
    }
    fill(1);
    {
        PageWatch watch;
        modStats::subStatsPrint(&grid, QStringLiteral("t"));
        ASSERT_EQ(printed().size(), 1);
        EXPECT_EQ(pages(pdf(printed()[0])), 3);
        const auto heads = [](int first, int last) {
            QStringList h{QStringLiteral("Head 0")};
            for (int c = first; c <= last; ++c) h << QStringLiteral("Head %1").arg(c);
            return h;
        };
        EXPECT_EQ(watch.headers.keys(), (QStringList{"1/3", "2/3", "3/3"}));
        EXPECT_EQ(watch.headers.value(QStringLiteral("1/3")), heads(1, 6));
        EXPECT_EQ(watch.headers.value(QStringLiteral("2/3")), heads(7, 12));
        EXPECT_EQ(watch.headers.value(QStringLiteral("3/3")), heads(13, 18));
    }

    // Pages of rows times pages of columns; the question counts them all.
    QDir(folder).removeRecursively();
    const int R = journals::printRowsPerPage(journals::printPageCm(false), 1.5);
    fill(R + 1);
    conConstRecord.srvPrintPageWarn = 5;
    env.presenter.answer(modMessageManager::kYes);
    PageWatch watch;
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    EXPECT_EQ(env.presenter.count(90), 1);
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("6 pages")));
    ASSERT_EQ(printed().size(), 1);
    EXPECT_EQ(pages(pdf(printed()[0])), 6);
    QSet<QString> every;
    for (const QStringList& h : watch.headers) every.unite(QSet<QString>(h.begin(), h.end()));
    EXPECT_EQ(every.size(), 19);
    EXPECT_EQ(watch.headers.size(), 6);
}

TEST(PrintBands, EachPageTakesTheColumnsItsWidthHolds) {
    struct Case {
        QVector<int> widths;
        int room;
        QList<QList<int>> bands;
        QVector<bool> withPrevious = {};
    };
    const Case cases[] = {
        {{100, 100, 100}, 300, {{0, 1, 2}}},
        {{100, 100, 100, 100}, 300, {{0, 1, 2}, {0, 3}}},
        {{100, 150, 150, 150, 150}, 400, {{0, 1, 2}, {0, 3, 4}}},
        {{100, 500, 100}, 300, {{0}, {0, 1}, {0, 2}}},      // a column wider than the page gets one of its own
        {{100, 0, 100, 0, 100, 100}, 300, {{0, 2, 4}, {0, 5}}},  // hidden columns are not printed
        {{0, 100, 100, 100}, 200, {{1, 2}, {3}}},            // a hidden first column is not repeated
        // A share goes with its value: the break comes before the value.
        {{100, 100, 100, 100}, 300, {{0, 1}, {0, 2, 3}}, {false, false, false, true}},
        {{100, 100, 100, 100, 100}, 300, {{0, 1, 2}, {0, 3, 4}}, {false, false, true, false, true}},
        {{100, 100, 150, 150}, 300, {{0, 1}, {0, 2, 3}}, {false, false, false, true}},  // a pair wider than a band: one of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(journals::printBands(c.widths, c.room, c.withPrevious), c.bands) << c.widths.size() << " " << c.room;
}

namespace {
// The URL list's columns, widened to their texts as a run widens them.
void layUrlList(FlexGrid& grid, int rows) {
    const int widths[] = {1900, 1200, 1500, 2500, 7000};
    grid.setCols(5);
    grid.setRows(rows + 1);
    for (int c = 0; c < 5; ++c) {
        grid.setTextMatrix(0, c, QStringLiteral("Head %1").arg(c));
        grid.setColWidth(c, widths[c]);
    }
    for (int r = 1; r <= rows; ++r) {
        grid.setTextMatrix(r, 0, QStringLiteral("01/03/2024 10:%1:00").arg(r % 60, 2, 10, QChar(u'0')));
        grid.setTextMatrix(r, 1, QStringLiteral("PC-%1").arg(r));
        grid.setTextMatrix(r, 2, QStringLiteral("100%1").arg(r, 3, 10, QChar(u'0')));
    }
}

// 200 characters without a blank, as a visited address may be: row r's own.
QString longAddress(int r) {
    QString url = QStringLiteral("http://row%1.example.invalid/").arg(r);
    for (int i = 0; url.size() < 200; ++i) url += QStringLiteral("seg%1/").arg(i);
    return url.left(200);
}

// A label of 400 characters in 76 words, numbered so that a lost one shows.
QString longLabel() {
    QStringList words;
    for (int i = 1; i <= 76; ++i) words << QStringLiteral("w%1").arg(i, 3, 10, QChar(u'0')) + (i <= 21 ? QStringLiteral("x") : QString());
    return words.join(u' ');
}

// A page title of 200 characters in words, row r's own.
QString longTitle(int r) {
    QString title = QStringLiteral("Title%1").arg(r);
    for (int i = 0; title.size() < 200; ++i) title += QStringLiteral(" t%1w%2").arg(r).arg(i);
    return title.left(200).trimmed();
}

QString withoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }
}  // namespace

// A column wider than the page (a page title or an address of 200
// characters, a label of 400) is narrowed to the page: its texts wrap inside
// it and the row grows to hold them, so the whole text is on the paper and
// nothing is past the page's edge.
TEST_F(Printing, ATextWiderThanThePageWrapsInsideItWhole) {
    const QString label = longLabel();
    ASSERT_EQ(label.size(), 400);
    for (const int wide : {3, 4}) {
        SCOPED_TRACE(wide);
        QDir(folder).removeRecursively();
        layUrlList(grid, 1);
        grid.setTextMatrix(1, 3, wide == 3 ? label : QStringLiteral("Title"));
        grid.setTextMatrix(1, 4, wide == 4 ? longAddress(1) : QStringLiteral("http://short.example.invalid/"));
        grid.fitColumnsToText();
        ASSERT_GT(twips::toPixelsX(grid.colWidth(wide)), 1200);  // wider than the page
        modStats::subStatsPrint(&grid, QStringLiteral("t"));
        ASSERT_EQ(printed().size(), 1);
        const QString name = printed()[0];
        QString all;
        for (int k = 1; k <= pages(pdf(name)); ++k) {
            all += pageText(name, k);
            // Every word within the page, short of its right margin.
            const QString boxes = pageText(name, k, true);
            const double width = QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\"")).match(boxes).captured(1).toDouble();
            ASSERT_GT(width, 0);
            for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("xMax=\"([0-9.]+)\"")).globalMatch(boxes))
                EXPECT_LE(m.captured(1).toDouble(), width - 1.4 / 2.54 * 72) << k;
        }
        const QString whole = withoutBlanks(all);
        if (wide == 3)
            for (const QString& word : label.split(u' ')) EXPECT_TRUE(all.contains(word)) << word.toStdString();
        EXPECT_TRUE(whole.contains(withoutBlanks(wide == 3 ? label : longAddress(1)))) << all.toStdString();
    }
}

// Rows grown by their wrapped texts fill pages by their heights: every row
// is on one page whole, none is cut at a page's foot, and the page count
// follows the taller rows.
TEST_F(Printing, GrownRowsAreNeverCutAtAPagesFoot) {
    const bool letter = printerlayer::openDefaultPrinter()->pageLayout().pageSize().id() == QPageSize::Letter;
    const int R = journals::printRowsPerPage(journals::printPageCm(letter), 1.5);
    const int rows = 2 * R;
    layUrlList(grid, rows);
    for (int r = 1; r <= rows; ++r) grid.setTextMatrix(r, 4, longAddress(r));
    grid.fitColumnsToText();
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    ASSERT_EQ(printed().size(), 1);
    const QString name = printed()[0];
    const int n = pages(pdf(name));
    QStringList texts;
    for (int k = 1; k <= n; ++k) texts << withoutBlanks(pageText(name, k));
    // The address narrowed to the rest of the page: one band, more pages
    // than the two of rows of one line.
    EXPECT_GT(n, 2);
    EXPECT_TRUE(texts.first().contains(QStringLiteral("Head4")));
    for (int r = 1; r <= rows; ++r) {
        int whole = 0;
        for (const QString& text : texts) whole += text.contains(longAddress(r)) ? 1 : 0;
        EXPECT_EQ(whole, 1) << r;
    }
}

// A row taller than a whole page gets a page of its own and is cut at its
// foot: the page shows the whole lines that fit above a note of how many
// are not printed, and the PDF holds no line of the rest (a reader's search
// finds only what the paper shows). Lines under the clip were in the PDF's
// text, those past the page's edge nowhere, and nothing said so.
TEST_F(Printing, ARowTallerThanAPageSaysHowManyOfItsLinesAreNotPrinted) {
    fill(3);
    QStringList lines;
    for (int i = 1; i <= 70; ++i) lines << QStringLiteral("L%1").arg(i, 2, 10, QChar(u'0'));
    grid.setTextMatrix(2, 1, lines.join(u'\n'));
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    ASSERT_EQ(printed().size(), 1);
    const QString name = printed()[0];
    ASSERT_EQ(pages(pdf(name)), 3);  // the tall row alone on the second page
    QString all;
    for (int k = 1; k <= 3; ++k) all += pageText(name, k) + u'\n';
    const QMap<QString, QRectF> boxes = wordBoxes(name, 2);
    int shown = 0;
    while (shown < lines.size() && boxes.contains(lines.at(shown))) ++shown;
    EXPECT_GT(shown, 30);
    ASSERT_LT(shown, 70);
    for (int i = shown; i < lines.size(); ++i)
        EXPECT_FALSE(all.contains(lines.at(i))) << "in the PDF, not on the paper: " << lines.at(i).toStdString();
    // The text read back from the PDF has some of the Thai marks above and
    // below the letters as the font's shifted forms of them (private-use
    // characters): compared without the marks.
    const auto bare = [](const QString& text) {
        return withoutBlanks(text).remove(QRegularExpression(
            QStringLiteral("[\\x{0E31}\\x{0E34}-\\x{0E3A}\\x{0E47}-\\x{0E4E}\\x{F700}-\\x{F71F}]")));
    };
    const QString note = bare(modFunctions::funLoadResString(11046, QString::number(70 - shown)));
    EXPECT_TRUE(bare(pageText(name, 2)).contains(note)) << pageText(name, 2).toStdString();
    // The lines and the note above the page's bottom margin.
    const double height =
        QRegularExpression(QStringLiteral("<page width=\"[0-9.]+\" height=\"([0-9.]+)\"")).match(pageText(name, 2, true)).captured(1).toDouble();
    ASSERT_GT(height, 0);
    for (const QRectF& box : boxes) EXPECT_LE(box.bottom(), height - 1.4 / 2.54 * 72);
}

// A few long texts keep the grid in one band: the page title and the
// address of three rows, 200 characters each, share the width the other
// columns leave and wrap in it, so every page shows every column and the
// printout takes about the pages of the same rows with short texts. A long
// text between the rows the screen measures (the first and last 200) is
// whole on the paper as well.
TEST_F(Printing, AFewLongTextsWrapInOneBandOnAboutTheSamePages) {
    conConstRecord.srvPrintPageWarn = 100;
    const int rows = 450;
    const auto printUrls = [&](const QList<int>& longRows) {
        QDir(folder).removeRecursively();
        layUrlList(grid, rows);
        for (int r = 1; r <= rows; ++r) {
            grid.setTextMatrix(r, 3, QStringLiteral("Page %1").arg(r));
            grid.setTextMatrix(r, 4, QStringLiteral("http://site%1.example.invalid/").arg(r));
        }
        for (const int r : longRows) {
            grid.setTextMatrix(r, 3, longTitle(r));
            grid.setTextMatrix(r, 4, longAddress(r));
        }
        grid.fitColumnsToText();
        modStats::subStatsPrint(&grid, QStringLiteral("t"));
        return printed().value(0);
    };
    const int shortPages = pages(pdf(printUrls({})));
    for (const QList<int>& longRows : {QList<int>{5, 225, 445}, QList<int>{225}}) {
        SCOPED_TRACE(longRows.size());
        const QString name = printUrls(longRows);
        const int n = pages(pdf(name));
        EXPECT_GE(n, shortPages);
        EXPECT_LE(n, shortPages + 2);
        QString all;
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE(k);
            const QString text = pageText(name, k);
            for (int c = 0; c < 5; ++c) ASSERT_TRUE(text.contains(QStringLiteral("Head %1").arg(c))) << c;  // one band
            all += text;
            const QString boxes = pageText(name, k, true);
            const double width = QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\"")).match(boxes).captured(1).toDouble();
            for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("xMax=\"([0-9.]+)\"")).globalMatch(boxes))
                EXPECT_LE(m.captured(1).toDouble(), width - 1.4 / 2.54 * 72);
        }
        const QString whole = withoutBlanks(all);
        for (const int r : longRows) {
            SCOPED_TRACE(r);
            for (const QString& word : longTitle(r).split(u' ')) EXPECT_TRUE(all.contains(word)) << word.toStdString();
            EXPECT_TRUE(whole.contains(longAddress(r)));
        }
    }
}

// A page title with tabs in a column that wraps (it holds a long title as
// well): each tab goes on to the next tab stop, so the text is far wider
// than its characters one by one, and its row grows to hold its lines.
TEST_F(Printing, ATextWithTabsInAWrappedColumnGrowsItsRow) {
    conConstRecord.srvPrintPageWarn = 100;
    QStringList words;
    for (int i = 1; i <= 9; ++i) words << QStringLiteral("Qz%1").arg(i);
    const QString tabbed = words.join(u'\t');
    layUrlList(grid, 450);
    for (int r = 1; r <= 450; ++r) grid.setTextMatrix(r, 3, QStringLiteral("Page %1").arg(r));
    grid.setTextMatrix(225, 3, tabbed);
    grid.setTextMatrix(300, 3, longTitle(300));
    grid.setTextMatrix(300, 4, longAddress(300));
    grid.fitColumnsToText();
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    ASSERT_EQ(printed().size(), 1);
    QString all;
    for (int k = 1; k <= pages(pdf(printed()[0])); ++k) {
        all += pageText(printed()[0], k);
        // Every word of the row above the next row, none drawn over it.
        const QMap<QString, QRectF> boxes = wordBoxes(printed()[0], k);
        if (!boxes.contains(words.first())) continue;
        ASSERT_TRUE(boxes.contains(QStringLiteral("PC-226")));
        for (const QString& word : words) {
            ASSERT_TRUE(boxes.contains(word)) << word.toStdString();
            EXPECT_LE(boxes[word].bottom(), boxes[QStringLiteral("PC-226")].top()) << word.toStdString();
        }
    }
    for (const QString& word : words) EXPECT_TRUE(all.contains(word)) << word.toStdString();
    EXPECT_TRUE(withoutBlanks(all).contains(longAddress(300)));
}

// Page titles with line ends (web page titles often hold them) among rows
// that wrap (an address of 170 characters narrows the grid to the page): each
// line end (CR LF, LF or CR) breaks the line where the cell is drawn, so the
// row grows to the lines drawn, and every word lies inside its row. The row
// was measured on the text laid out without the breaks: "line four" was cut
// at the row's foot and its words lay over the next row. A short text with
// line ends in a column that is not narrowed grows its row as well.
TEST_F(Printing, LineEndsInAPrintedTextGrowItsRowToTheLinesDrawn) {
    const struct Case {
        const char* what;
        QString separators[3];  // between the title's four parts
        bool breaks;            // each part begins a line
    } cases[] = {
        {"LF", {"\n", "\n", "\n"}, true},
        {"CR LF", {"\r\n", "\r\n", "\r\n"}, true},
        {"LF runs", {"\n\n", "\n\n\n", "\n"}, true},
        {"tabs and CR LF", {"\t\r\n", "\r\n\t", "\t\r\n"}, true},  // the third part after a tab
        {"CR alone", {"\r", "\r", "\r"}, true},
        {"tabs alone", {"\t", "\t", "\t"}, false},
        {"Unicode's line and paragraph separators", {"\u2028", "\u2029", "\u2028"}, true},
        {"LF after a line that wraps", {"\n", "\n", "\n"}, true},
    };
    const int n = static_cast<int>(std::size(cases));
    // Row 2 + 2i holds case i, between rows of one line; row 1 a short text
    // with line ends in the narrow third column.
    const int rows = 2 * n + 2;
    layUrlList(grid, rows);
    for (int r = 1; r <= rows; ++r) grid.setTextMatrix(r, 3, QStringLiteral("Page %1").arg(r));
    const auto part = [](int r, char letter, int words) {
        QStringList w;
        for (int i = 1; i <= words; ++i) w << QStringLiteral("T%1%2%3").arg(r).arg(QLatin1Char(letter)).arg(i);
        return w.join(u' ');
    };
    QMap<int, QStringList> words;  // by row
    for (int i = 0; i < n; ++i) {
        const int r = 2 + 2 * i;
        QString title = part(r, 'a', i == n - 1 ? 18 : 6);
        title += cases[i].separators[0] + part(r, 'b', 2) + cases[i].separators[1] + part(r, 'c', 2) +
                 cases[i].separators[2] + part(r, 'd', 6);
        grid.setTextMatrix(r, 3, title);
        words[r] = title.split(QRegularExpression(QStringLiteral("[\\s\\x{2028}\\x{2029}]+")), Qt::SkipEmptyParts);
    }
    grid.setTextMatrix(1, 2, QStringLiteral("T1a1\nT1b1\r\nT1c1"));
    words[1] = QStringList{"T1a1", "T1b1", "T1c1"};
    grid.setTextMatrix(rows, 4, longAddress(rows).left(170));
    grid.fitColumnsToText();
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    ASSERT_EQ(printed().size(), 1);
    const QString name = printed()[0];
    // Each word's box, on the page's sheet k placed at k x 1000 points down.
    QMap<QString, QRectF> boxes;
    for (int k = 1; k <= pages(pdf(name)); ++k)
        for (const auto& [word, box] : wordBoxes(name, k).asKeyValueRange()) boxes.insert(word, box.translated(0, 1000 * k));
    for (auto row = words.cbegin(); row != words.cend(); ++row) {
        const int r = row.key();
        SCOPED_TRACE(r == 1 ? "short" : cases[(r - 2) / 2].what);
        const QString own = QStringLiteral("PC-%1").arg(r), next = QStringLiteral("PC-%1").arg(r + 1);
        ASSERT_TRUE(boxes.contains(own) && boxes.contains(next));
        // The row's foot: the next row's top, or the page's bottom margin.
        const double foot = boxes[next].top() < boxes[own].top() + 500 ? boxes[next].top() : boxes[own].top() + 400;
        for (const QString& word : *row) {
            if (!boxes.contains(word)) {
                ADD_FAILURE() << "not on the paper: " << word.toStdString();
                continue;
            }
            EXPECT_GE(boxes[word].top(), boxes[own].top() - 1) << word.toStdString();
            EXPECT_LE(boxes[word].bottom(), foot) << word.toStdString();
        }
        if (r == 1) continue;
        // Each part on a line of its own, where the line ends are.
        const QString first = QStringLiteral("T%1a1").arg(r), second = QStringLiteral("T%1b1").arg(r);
        const QString last = QStringLiteral("T%1d1").arg(r);
        const bool breaks = cases[(r - 2) / 2].breaks;
        EXPECT_EQ(std::abs(boxes[second].left() - boxes[first].left()) < 1, breaks) << boxes[first].left() << " " << boxes[second].left();
        EXPECT_EQ(std::abs(boxes[last].left() - boxes[first].left()) < 1, breaks) << boxes[last].left();
        EXPECT_GT(boxes[last].top(), boxes[second].top());
    }
}

// A text with line ends in a column that the page does not narrow grows its
// own row: in a grid within the page's width, in the first row too, and in
// each band of a grid printed in bands. The rows were looked up one off: the
// row above was measured in its place, the first row never, and the lines
// after the first were cut at the row's foot.
TEST_F(Printing, LineEndsGrowTheirOwnRowWhereNoColumnIsNarrowed) {
    for (const int columns : {3, 19}) {
        SCOPED_TRACE(columns == 3 ? "one band" : "bands");
        QDir(folder).removeRecursively();
        grid.setCols(columns);
        for (int c = 0; c < columns; ++c) {
            grid.setTextMatrix(0, c, QStringLiteral("Head %1").arg(c));
            grid.setColWidth(c, 2000);
        }
        const int rows = 8;
        grid.setRows(rows + 1);
        for (int r = 1; r <= rows; ++r) grid.setTextMatrix(r, 0, QStringLiteral("R%1").arg(r));
        // Row -> its words, each line end a line: LF; Unicode's paragraph
        // separator; tabs with CR LF, in the last column (the last band).
        const QMap<int, QStringList> words{{1, {"a1", "b1", "c1"}}, {4, {"d4", "e4"}}, {6, {"x6", "y6", "z6", "w6"}}};
        grid.setTextMatrix(1, 1, QStringLiteral("a1\nb1\nc1"));
        grid.setTextMatrix(4, 2, QStringLiteral("d4\u2029e4"));
        grid.setTextMatrix(6, columns - 1, QStringLiteral("x6\ty6\r\nz6\tw6"));
        modStats::subStatsPrint(&grid, QStringLiteral("t"));
        ASSERT_EQ(printed().size(), 1);
        const QString name = printed()[0];
        QSet<QString> seen;
        for (int k = 1; k <= pages(pdf(name)); ++k) {
            const QMap<QString, QRectF> boxes = wordBoxes(name, k);
            for (auto row = words.cbegin(); row != words.cend(); ++row) {
                if (!boxes.contains(row->first())) continue;
                const QString own = QStringLiteral("R%1").arg(row.key()), next = QStringLiteral("R%1").arg(row.key() + 1);
                ASSERT_TRUE(boxes.contains(own) && boxes.contains(next)) << k;
                for (const QString& word : *row) {
                    ASSERT_TRUE(boxes.contains(word)) << word.toStdString();
                    seen.insert(word);
                    EXPECT_GE(boxes[word].top(), boxes[own].top() - 1) << word.toStdString();
                    EXPECT_LE(boxes[word].bottom(), boxes[next].top()) << word.toStdString();
                }
                // Each line under the one before.
                EXPECT_GT(boxes[row->last()].top(), boxes[row->first()].bottom() - 1) << own.toStdString();
            }
        }
        EXPECT_EQ(seen.size(), 9);
    }
}

// A grid a little wider than the page (the URL list's columns come to a few
// per cent more) is scaled to the page's width and printed in one band; one
// much wider keeps its bands.
TEST_F(Printing, AGridALittleWiderThanThePageIsScaledIntoOneBand) {
    const bool letter = printerlayer::openDefaultPrinter()->pageLayout().pageSize().id() == QPageSize::Letter;
    const QSizeF page = journals::printPageCm(letter);
    const int R = journals::printRowsPerPage(page, 1.5);
    const double room = (page.width() - 3.0) * 567;  // twips between the margins
    for (const auto& [wider, bands] : {std::pair{1.04, 1}, std::pair{1.12, 1}, std::pair{1.3, 2}}) {
        SCOPED_TRACE(wider);
        QDir(folder).removeRecursively();
        grid.setCols(5);
        for (int c = 0; c < 5; ++c) {
            grid.setTextMatrix(0, c, QStringLiteral("Head %1").arg(c));
            grid.setColWidth(c, static_cast<int>(room * wider / 5));
        }
        fill(R + 1);  // one page when scaled: it holds more rows
        for (int r = 1; r <= R + 1; ++r) grid.setTextMatrix(r, 4, QStringLiteral("last%1").arg(r));
        modStats::subStatsPrint(&grid, QStringLiteral("t"));
        ASSERT_EQ(printed().size(), 1);
        const QString name = printed()[0];
        EXPECT_EQ(pages(pdf(name)), bands == 1 ? 1 : 4);
        const QString one = pageText(name, 1);
        for (int c = 0; c < 5; ++c) EXPECT_EQ(one.contains(QStringLiteral("Head %1").arg(c)), bands == 1 || c < 3) << c;
        if (bands == 1) {
            EXPECT_TRUE(one.contains(QStringLiteral("row %1").arg(R + 1)));
            EXPECT_TRUE(one.contains(QStringLiteral("last%1").arg(R + 1)));
        }
    }
}

// The PDF printer's file is its owner's alone from its creation: made empty
// with mode 0600 before the printer writes into it, under a name no file has.
TEST_F(Printing, APrintoutIsReadableByItsOwnerOnly) {
    fill(1);
    modStats::subStatsPrint(&grid, QStringLiteral("t"));
    ASSERT_EQ(printed().size(), 1);
    const QFileInfo file(folder + u'/' + printed()[0]);
    EXPECT_GT(file.size(), 0);
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    std::unique_ptr<QPrinter> printer = printerlayer::openDefaultPrinter();
    const QString name = printer->outputFileName();
    QFile taken(name);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("kept");
    taken.close();
    ASSERT_TRUE(printerlayer::createOutputFile(*printer));
    EXPECT_EQ(printer->outputFileName(), name.chopped(4) + QStringLiteral("-2.pdf"));
    const QFileInfo made(printer->outputFileName());
    EXPECT_EQ(made.size(), 0);
    EXPECT_EQ(made.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(taken.open(QIODevice::ReadOnly) && taken.readAll() == "kept");
}

TEST(PrintWidths, NoColumnWiderThanThePageAndALittleWiderGridIsScaled) {
    struct Case {
        QVector<int> widths;
        int room;
        QVector<int> printed;
        double scale;
    };
    const Case cases[] = {
        {{100, 200, 300}, 1000, {100, 200, 300}, 1.0},
        // The long column takes what the others leave: one band.
        {{100, 1500, 300}, 1000, {100, 600, 300}, 1.0},
        {{100, 50, 2000, 100}, 1000, {100, 50, 750, 100}, 1.0},
        {{100, 300, 1500, 1500}, 1000, {100, 300, 300, 300}, 1.0},  // two long columns share it
        {{100, 300, 400, 1500}, 1000, {100, 300, 300, 300}, 1.0},   // the widest share it
        {{600, 1500}, 1000, {500, 500}, 1.0},
        {{1200}, 1000, {1000}, 1.0},
        {{100, 500, 551}, 1000, {100, 450, 450}, 1.0},
        // Less than a quarter of the page each: bands, the long column in a
        // band of its own beside the first.
        {{100, 200, 200, 200, 200, 1500}, 1000, {100, 200, 200, 200, 200, 900}, 1.0},
        {{100, 200, 200, 200, 1500, 200}, 1000, {100, 200, 200, 200, 900, 200}, 1.0},
        // At most 15 % wider: scaled whole; hidden columns count for nothing.
        {{100, 0, 950}, 1000, {100, 0, 950}, 1000.0 / 1050},
        {{100, 500, 500}, 1000, {100, 500, 500}, 1000.0 / 1100},
        {{100, 500, 550}, 1000, {100, 500, 550}, 1000.0 / 1150},
        {{100, 900, 150}, 1000, {100, 900, 150}, 1000.0 / 1150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.widths));
        const QVector<int> printed = journals::printWidths(c.widths, c.room);
        EXPECT_EQ(printed, c.printed);
        EXPECT_DOUBLE_EQ(journals::printScale(printed, c.room), c.scale);
    }
}

TEST(PrintPageStarts, RowsFillPagesByTheirHeights) {
    const QVector<int> heights = {0, 10, 10, 30, 10, 50, 10, 10};  // row 0 is the header
    const auto height = [&](int r) { return heights.at(r); };
    EXPECT_EQ(journals::printPageStarts(8, 40, height), (QVector<int>{1, 3, 5, 6}));  // a row taller than the page alone
    EXPECT_EQ(journals::printPageStarts(8, 1000, height), (QVector<int>{1}));
    EXPECT_EQ(journals::printPageStarts(1, 40, height), QVector<int>{});
    // Rows of one height: R rows a page.
    EXPECT_EQ(journals::printPageStarts(8, 30, [](int) { return 10; }), (QVector<int>{1, 4, 7}));
}
