#pragma once
// What the tariff and goods editors and the first-run wizard share: the price
// box's check when it loses the focus, and the colours of a grid row.

#include <QString>

class QEvent;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace setupcommon {
// True when the event is the box losing the focus to another control of its
// own window (a message box or another window coming up is no focus loss).
bool isFocusLoss(QEvent* event, QWidget* window);
// The price box's check: an empty box becomes "0"; a text that is not a
// number in the user's locale shows message 1 with text 10648, and the box
// takes the focus back with its whole text selected. True when it reads.
bool checkPriceBox(QLineEdit* box);
// The number a price box holds, read in the user's locale (blanks dropped
// first when dropBlanks is set); throws a type mismatch (error 13) when it
// is no number and an overflow (error 6) beyond single precision.
float readPrice(const QString& text, bool dropBlanks = false);
// Paints every cell of the row: window text on window background, or the
// selection colours; the row chosen is the grid's selected row, which a
// screen reader finds. Cells without an item get one.
void paintRow(QTableWidget* grid, int row, bool selected);
// The grid keeps no current cell, so that a click on the row chosen chooses
// it again; the chosen row stays selected.
void dropCurrentCell(QTableWidget* grid);
// The cell's text; "" for a cell without an item.
QString cellText(const QTableWidget* grid, int row, int column);
// Widens each of the first `columns` columns that is narrower than its texts
// (the design's widths are the least; the desktop's font may be larger).
void widenToTexts(QTableWidget* grid, int columns);
// Sets the cell's text, keeping its item (and colours) when it has one.
void setCellText(QTableWidget* grid, int row, int column, const QString& text);
}  // namespace setupcommon
