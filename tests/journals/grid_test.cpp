// The result grid: row 0 as header, values kept and formatted when shown,
// colours by range, out-of-range access, scrolling, the highlight.
#include "core/app_error.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/twips.h"
#include "journals/cell_formats.h"
#include "journals/flex_grid.h"
#include "journals/grid_cells.h"
#include "support/fake_workstation.h"
#include "support/temp_env.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using journals::CellFormat;

TEST(GridCells, NumbersTextsAndEmptyCellsSurviveResizesAndShrinking) {
    GridCells cells;
    cells.resize(3, 2);
    cells.setNumber(0, 0, 0.0);
    cells.setNumber(0, 1, -1.5);
    cells.setText(1, 0, QStringLiteral("บรรทัด, \"quoted\""));
    cells.setNumber(2, 1, std::nan(""));  // a NaN is no value: empty
    EXPECT_TRUE(cells.isNumber(0, 0));
    EXPECT_EQ(cells.number(0, 0), 0.0);
    EXPECT_EQ(cells.number(0, 1), -1.5);
    EXPECT_FALSE(cells.isNumber(1, 0));
    EXPECT_EQ(cells.text(1, 0), QStringLiteral("บรรทัด, \"quoted\""));
    EXPECT_TRUE(cells.isEmpty(1, 1));
    EXPECT_TRUE(cells.isEmpty(2, 1));

    // Wider: the old cells keep their places.
    cells.resize(3, 4);
    EXPECT_EQ(cells.text(1, 0), QStringLiteral("บรรทัด, \"quoted\""));
    EXPECT_EQ(cells.number(0, 1), -1.5);
    EXPECT_TRUE(cells.isEmpty(0, 3));

    // A large arena is compacted when the grid shrinks; the texts kept stay right.
    cells.resize(20000, 4);
    for (int r = 0; r < 20000; ++r) cells.setText(r, 2, QStringLiteral("https://example.invalid/page/%1").arg(r));
    const qint64 before = cells.bytes();
    cells.resize(2, 4);
    EXPECT_LT(cells.bytes(), before / 10);
    EXPECT_EQ(cells.text(1, 0), QStringLiteral("บรรทัด, \"quoted\""));
    EXPECT_EQ(cells.text(1, 2), QStringLiteral("https://example.invalid/page/1"));
}

// Short texts that repeat down a column are kept once; every cell still
// reads its own text, also after the grid shrank (the arena compacted) and
// after later texts. A text longer than a block of the arena has its own.
TEST(GridCells, RepeatedShortTextsAreKeptOnceAndLongOnesWhole) {
    GridCells cells;
    const int rows = 30000;
    cells.resize(rows, 3);
    const auto name = [](int r) { return QStringLiteral("PC-%1").arg(r % 150); };
    const auto paid = [](int r) { return r % 3 ? QStringLiteral("ใช่") : QStringLiteral("no"); };
    for (int r = 0; r < rows; ++r) {
        cells.setText(r, 0, name(r));
        cells.setText(r, 1, paid(r));
    }
    const qint64 cellBytes = qint64(rows) * 3 * 8;
    EXPECT_LT(cells.bytes() - cellBytes, 16 * 1024);  // not 30,000 copies of each
    for (int r = 0; r < rows; r += 7) {
        ASSERT_EQ(cells.text(r, 0), name(r)) << r;
        ASSERT_EQ(cells.text(r, 1), paid(r)) << r;
    }

    // Unique long texts make the arena large; a shrink compacts it.
    for (int r = 0; r < rows; ++r) cells.setText(r, 2, QStringLiteral("https://example.invalid/a/long/address/%1").arg(r));
    cells.setText(3, 0, QStringLiteral("PC-9x"));
    cells.resize(200, 3);
    EXPECT_LT(cells.bytes(), 64 * 1024);
    for (int r = 0; r < 200; ++r) {
        ASSERT_EQ(cells.text(r, 0), r == 3 ? QStringLiteral("PC-9x") : name(r)) << r;
        ASSERT_EQ(cells.text(r, 1), paid(r)) << r;
        ASSERT_EQ(cells.text(r, 2), QStringLiteral("https://example.invalid/a/long/address/%1").arg(r)) << r;
    }
    cells.setText(4, 0, name(5));
    EXPECT_EQ(cells.text(4, 0), name(5));
    EXPECT_EQ(cells.text(5, 0), name(5));

    // Longer than a block (2 MiB), between short ones.
    const QString longText = QString(3 << 20, u'ก') + u'!';
    cells.setText(6, 2, longText);
    cells.setText(7, 2, QStringLiteral("after"));
    EXPECT_EQ(cells.text(6, 2), longText);
    EXPECT_EQ(cells.text(7, 2), QStringLiteral("after"));
    EXPECT_EQ(cells.text(5, 2), QStringLiteral("https://example.invalid/a/long/address/5"));
}

TEST(CellFormats, DurationsSharesRatesAndAmounts) {
    TempEnv env;
    EXPECT_EQ(journals::formatValue(26.5 / 24, CellFormat::Duration), QStringLiteral("26:30:00"));
    EXPECT_EQ(journals::formatValue(0, CellFormat::Duration), QStringLiteral("00:00:00"));
    // Halves go to the even neighbour.
    EXPECT_EQ(journals::formatValue(25.0 / 8.0, CellFormat::Rate).remove(QLocale().decimalPoint()), QStringLiteral("312"));
    EXPECT_EQ(journals::formatValue(3.25, CellFormat::Rate).remove(QLocale().decimalPoint()), QStringLiteral("325"));
    EXPECT_EQ(journals::share(1, 1.5), 67);
    EXPECT_EQ(journals::share(0.125, 1), 12);
    EXPECT_EQ(journals::roundHalfEven(2.5), 2);
    EXPECT_EQ(journals::roundHalfEven(3.5), 4);
    strMonetaryFormat = QStringLiteral("# ### ##0.#0 ") + conConstRecord.genCurrencySymb;
    EXPECT_EQ(journals::formatValue(1234.5, CellFormat::Amount), QStringLiteral("1 234.50"));
    // A double total keeps its cents where single precision would not.
    EXPECT_EQ(journals::formatValue(19990000.01, CellFormat::Amount), QStringLiteral("19 990 000.01"));
}

TEST(FlexGrid, RowZeroIsTheHeaderAndCellsOutsideTheGridRaise381) {
    FlexGrid g;
    g.setCols(3);
    g.setRows(3);
    EXPECT_EQ(g.rows(), 3);
    g.setTextMatrix(0, 1, QStringLiteral("รวม"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("รวม"));
    EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("รวม"));
    g.setTextMatrix(2, 2, QStringLiteral("x"));
    EXPECT_EQ(g.model()->data(g.model()->index(1, 2)).toString(), QStringLiteral("x"));
    for (const auto& [r, c] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{1, -1}}) {
        try {
            g.textMatrix(r, c);
            ADD_FAILURE() << r << "," << c;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, 381);
        }
        EXPECT_THROW(g.setTextMatrix(r, c, QStringLiteral("y")), AppError);
    }
    // Fewer rows drop the cells below; the header stays.
    g.setRows(2);
    g.setRows(3);
    EXPECT_EQ(g.textMatrix(2, 2), QString());
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("รวม"));
}

TEST(FlexGrid, ColumnsFitTheirTextsNeverBelowTheirSetWidthsAndHiddenOnesStayHidden) {
    FlexGrid g;
    g.setCols(4);
    g.setRows(1000);
    for (int c = 0; c < 4; ++c) g.setColWidth(c, 300);
    g.setColWidth(2, 0);
    g.setColWidth(3, 6000);
    g.setTextMatrix(0, 1, QStringLiteral("Con. off-peak"));
    for (int c : {0, 2, 3}) g.setTextMatrix(999, c, QStringLiteral("9 Jun 2024 19:53:07 and a long tail"));
    g.fitColumnsToText();
    const QFontMetrics body(g.font());
    // The last row counts as much as the first: a total row closes a fill.
    EXPECT_GE(twips::toPixelsX(g.colWidth(0)), body.horizontalAdvance(g.textMatrix(999, 0)));
    EXPECT_GE(twips::toPixelsX(g.colWidth(1)), QFontMetrics(g.horizontalHeader()->font()).horizontalAdvance(g.textMatrix(0, 1)));
    EXPECT_EQ(g.columnWidth(1), twips::toPixelsX(g.colWidth(1)));
    EXPECT_EQ(g.colWidth(2), 0);
    EXPECT_EQ(g.colWidth(3), 6000);
    // The long text gone, the next fit is back at the set width.
    g.setTextMatrix(999, 0, QStringLiteral("9"));
    g.fitColumnsToText();
    EXPECT_EQ(g.colWidth(0), 300);
    EXPECT_EQ(g.columnWidth(0), twips::toPixelsX(300));
}

TEST(FlexGrid, NumbersShowInTheirColumnsFormatAndTheExportTextIsWhatIsShown) {
    TempEnv env;
    FlexGrid g;
    g.setCols(3);
    g.setRows(2);
    g.setColFormat(0, CellFormat::Duration);
    g.setColFormat(1, CellFormat::Integer);
    g.setTextMatrix(0, 0, QStringLiteral("time"));
    g.setNumber(1, 0, 1.5 / 24);
    g.setNumber(1, 1, 123456);
    g.setTextMatrix(1, 2, QStringLiteral("PC-01"));
    EXPECT_TRUE(g.isNumber(1, 0));
    EXPECT_EQ(g.number(1, 0), 1.5 / 24);
    EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("01:30:00"));
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("123456"));
    EXPECT_EQ(modFunctions::funExportFlexGrigToText(&g), QStringLiteral("time\t\t\r\n01:30:00\t123456\tPC-01"));
}

TEST(FlexGrid, ColoursApplyToTheWholeRangeAndTheHighlightMovesRowByRow) {
    FlexGrid g;
    g.setCols(4);
    g.setRows(5);
    g.setBackColor(2, 0, 2, 3, Qt::darkGray);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.cellBackColor(2, c), QColor(Qt::darkGray)) << c;
    EXPECT_FALSE(g.cellBackColor(1, 0).isValid());
    EXPECT_EQ(g.model()->data(g.model()->index(1, 3), Qt::BackgroundRole).value<QColor>(), QColor(Qt::darkGray));

    g.moveHighlight(0, 3);
    EXPECT_EQ(g.cellBackColor(3, 2), g.palette().color(QPalette::Highlight));
    EXPECT_EQ(g.cellForeColor(3, 0), g.palette().color(QPalette::HighlightedText));
    g.moveHighlight(3, 1);
    EXPECT_EQ(g.cellBackColor(3, 2), g.palette().color(QPalette::Base));
    EXPECT_EQ(g.cellForeColor(3, 2), g.palette().color(QPalette::Text));
    EXPECT_EQ(g.cellBackColor(1, 1), g.palette().color(QPalette::Highlight));
}

// Only the operator's moves are row changes: the cell the view makes
// current on gaining the focus is none, and a press on the header (the
// fixed row) moves nothing; a double click on it still reaches its handler.
TEST(FlexGrid, FocusAndHeaderPressesAreNoRowChange) {
    QWidget window;
    FlexGrid g(&window);
    g.resize(400, 200);
    g.setCols(3);
    g.setRows(4);
    window.show();
    QSignalSpy changes(&g, &FlexGrid::rowColChange);
    QSignalSpy doubles(g.horizontalHeader(), &QHeaderView::sectionDoubleClicked);
    g.setFocus();
    QCoreApplication::processEvents();
    QHeaderView* header = g.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(doubles.count(), 1);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 1);
}

// A dialog shown with its grid focused chooses nothing: taking the focus
// keeps the header row current (no row change); the arrow keys start at row 1.
TEST(FlexGrid, TakingTheFocusChoosesNoRow) {
    FlexGrid g;
    g.setCols(2);
    g.setRows(4);
    int changes = 0;
    QObject::connect(&g, &FlexGrid::rowColChange, [&] { ++changes; });
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::TabFocusReason, Qt::OtherFocusReason}) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(g.viewport(), &in);
        QApplication::sendEvent(&g, &in);
        EXPECT_EQ(g.row(), 0) << reason;
    }
    EXPECT_EQ(changes, 0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&g, &down);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(changes, 1);
}

TEST(FlexGrid, AMillionRowsAreHeldAndShowTheirEnd) {
    FlexGrid g;
    g.resize(400, 200);
    g.show();
    g.setCols(2);
    g.setColFormat(0, CellFormat::Integer);
    g.setRows(1000001);
    for (int r = 1; r <= 1000000; ++r) g.setNumber(r, 0, r);
    g.setTextMatrix(1000000, 1, QStringLiteral("last"));
    EXPECT_LT(g.cells().bytes(), 40LL * 1024 * 1024);
    g.showEnd();
    EXPECT_GT(g.topRow(), 999000);
    EXPECT_TRUE(g.rowIsVisible(1000000));
    EXPECT_EQ(g.textMatrix(999999, 0), QStringLiteral("999999"));
    g.setTopRow(1);
    EXPECT_EQ(g.topRow(), 1);
    g.bringIntoView(500);
    EXPECT_TRUE(g.rowIsVisible(500));
}

// A screen reader that asks a long result grid for its children gets the
// header and the rows in view, not one object per cell of the whole grid.
TEST(FlexGrid, AScreenReaderSeesTheHeaderAndTheRowsInViewOfALongGrid) {
    QAccessible::setActive(true);
    FlexGrid g;
    g.resize(600, 300);
    g.setCols(6);
    g.setRows(300001);
    g.setTextMatrix(0, 2, QStringLiteral("Time"));
    g.setTextMatrix(1, 0, QStringLiteral("first"));
    g.setTextMatrix(300000, 5, QStringLiteral("last"));
    g.show();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&g);
    ASSERT_LE(table->childCount(), 6 * (1 + g.visibleRows() + 1));
    for (int i = 0; i < table->childCount(); ++i) ASSERT_TRUE(table->child(i)) << i;
    EXPECT_EQ(table->child(2)->text(QAccessible::Name), QStringLiteral("Time"));
    EXPECT_EQ(table->child(6)->text(QAccessible::Name), QStringLiteral("first"));
    EXPECT_EQ(table->tableInterface()->cellAt(299999, 5)->text(QAccessible::Name), QStringLiteral("last"));

    // A cell read before and written again in place (a refill of as many
    // rows) is replaced once the grid redraws: a screen reader keeps the
    // name it read of an object.
    const QAccessible::Id read = QAccessible::uniqueId(table->child(6));
    g.setTextMatrix(1, 0, QStringLiteral("again"));
    EXPECT_TRUE(FakeWorkstation::waitUntil([read] { return !QAccessible::accessibleInterface(read); }));
    EXPECT_EQ(table->child(6)->text(QAccessible::Name), QStringLiteral("again"));
    QAccessible::setActive(false);
}
