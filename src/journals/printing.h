#pragma once
// Printing of grids: every printout of the program is a grid printed on the
// default printer in landscape pages, each a page-sized layout (logo, title,
// print date and page number, and a grid with the source's header row and
// its next rows) rendered scaled to the paper, all pages in one job. Each
// column is as wide as on screen or as its widest text in any row. A grid at
// most 15 % wider than the page is scaled down to the page's width. In a
// wider one the longest columns are narrowed to share what the others leave,
// their texts wrapping inside them and their rows growing to hold them, so
// that it stays in one band; where that would leave them less than a quarter
// of the page each, it is printed in bands of columns: the rows of a page are
// printed once per band, each later band beginning with the first column
// again (the date), so no column is lost.

#include <QList>
#include <QSizeF>
#include <QVector>
#include <QString>
#include <QWidget>
#include <functional>

class FlexGrid;
class QLabel;

// The off-screen layout of one page, laid out in centimetres.
class frmStatsPrint : public QWidget {
    Q_OBJECT
public:
    frmStatsPrint();
    // Places the elements on a page of that size (centimetres) with the
    // margin and returns the source rows a page holds (less than 1: none).
    // With a scale below 1 the grid is that much larger in its own pixels
    // (it is drawn scaled down to its place), and holds that many more rows.
    int layOut(const QSizeF& paperCm, double margin, double scale = 1.0);
    QLabel* imgLogo;
    QLabel* lblTitle;
    QLabel* lblDtePage;
    FlexGrid* fxgContent;
};

namespace modStats {
// Prints the grid with the title (the program's name and " - " go before
// it). Does nothing without a default printer or while a printout or an
// export runs.
void subStatsPrint(FlexGrid* grid, const QString& title);
// The tip of a print button: the default printer it prints on, or that
// there is none to print on.
QString funPrintTip();
}  // namespace modStats

namespace journals {
// True while a printout copies and renders its pages: the journal tabs do
// not refill their grids meanwhile.
bool printing();
// Page size in centimetres for the printer's paper: Letter, or the other size.
QSizeF printPageCm(bool letter);
// The source rows one page holds for that paper and margin (and scale of the grid).
int printRowsPerPage(const QSizeF& paperCm, double margin, double scale = 1.0);
// The widths the columns print at, for their widths and the room of a page
// (the same unit). At most 15 % wider than the room: as they are (the grid is
// scaled). Wider: the widest are narrowed to one width that fills the room,
// when that is a quarter of the room or more (one band); else, as printBands
// lays them out, a column that no band holds (wider than the room, or than
// the room beside column 0 where every band begins with it) is narrowed to
// the room left in its band when that is half the room or more, else to the
// room of a band of its own. A narrowed column wraps its texts.
QVector<int> printWidths(const QVector<int>& widths, int room, const QVector<bool>& withPrevious = {});
// The scale of a grid whose shown columns are wider than the room by at most
// 15 %: room / their width, so that it prints in one band; 1 for any other.
double printScale(const QVector<int>& widths, int room);
// The columns of each band, left to right, for column widths and the room of
// a page (the same unit): as many as the room holds, at least one of its own;
// every band after the first begins with column 0, unless it takes more than
// half the room. Columns of width 0 (hidden) are left out. A column marked in
// `withPrevious` stays in the band of the shown column before it (a share
// beside its value).
QList<QList<int>> printBands(const QVector<int>& widths, int room, const QVector<bool>& withPrevious = {});
// The first source row of each page, for a grid of `rows` rows (the header
// row 0 included): the rows from 1 in order, each page taking rows while
// their heights add up to at most `room`, and at least one.
QVector<int> printPageStarts(int rows, int room, const std::function<int(int row)>& rowHeight);
}  // namespace journals
