#pragma once
// Printing of grids: every printout of the program is a grid printed on the
// default printer in landscape pages, each a page-sized layout (logo, title,
// print date and page number, and a grid with the source's header row and
// its next rows) rendered scaled to the paper, all pages in one job.

#include <QSizeF>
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
}  // namespace journals
