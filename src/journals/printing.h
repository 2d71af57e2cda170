#pragma once
// Printing of grids: every printout of the program is a grid printed on the
// default printer in landscape pages, each a page-sized layout (logo, title,
// print date and page number, and a grid with the source's header row and
// its next rows) rendered scaled to the paper, all pages in one job. A grid
// wider than the page is printed in bands of columns: the rows of a page are
// printed once per band, each later band beginning with the first column
// again (the date), so no column is lost.

#include <QList>
#include <QSizeF>
#include <QVector>
#include <QString>
#include <QWidget>

class FlexGrid;
class QLabel;

// The off-screen layout of one page, laid out in centimetres.
class frmStatsPrint : public QWidget {
    Q_OBJECT
public:
    frmStatsPrint();
    // Places the elements on a page of that size (centimetres) with the
    // margin and returns the source rows a page holds (less than 1: none).
    int layOut(const QSizeF& paperCm, double margin);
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
}  // namespace modStats

namespace journals {
// True while a printout copies and renders its pages: the journal tabs do
// not refill their grids meanwhile.
bool printing();
// Page size in centimetres for the printer's paper: Letter, or the other size.
QSizeF printPageCm(bool letter);
// The source rows one page holds for that paper and margin.
int printRowsPerPage(const QSizeF& paperCm, double margin);
// The columns of each band, left to right, for column widths and the room of
// a page (the same unit): as many as the room holds, at least one of its own;
// every band after the first begins with column 0. Columns of width 0 (hidden)
// are left out. A column marked in `withPrevious` stays in the band of the
// shown column before it (a share beside its value).
QList<QList<int>> printBands(const QVector<int>& widths, int room, const QVector<bool>& withPrevious = {});
}  // namespace journals
