#pragma once
// The result grid of the journals and dialogs: a table whose row 0 is its
// header row (shown as the table's header) and whose rows 1 and up hold the
// data, addressed as the grids of the design address them (rows and columns
// from 0, widths in twips). Cells keep their values (GridCells) and are
// formatted by their column's format when shown, so a grid holds a million
// rows. Colours are given to a cell range at once; a cell or column outside
// the grid raises error 381, as a grid does.
//
// Selection is the caller's: the grid paints no selection of its own, it
// reports the current row's changes and the mouse, and moveHighlight()
// paints the highlighted row in the system's highlight colours and says
// which it is.

#include "core/grid_view.h"
#include "journals/cell_formats.h"
#include "journals/grid_cells.h"

#include <QHash>
#include <QTimer>
#include <QVector>

class FlexGridModel;

class FlexGrid : public GridView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Rows including the header row (at least 1); columns.
    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    // Room for that many rows (header included) before a long fill grows the grid.
    void reserveRows(int rows);

    // Row 0 is the header row. Numbers show in their column's format.
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The same for a text that is UTF-8 already (a journal's, as read): a
    // body row keeps it without a conversion.
    void setTextUtf8(int row, int col, QByteArrayView utf8);
    void setNumber(int row, int col, double value);
    void clearCell(int row, int col);
    // Empties every cell of the rows from `fromRow` (at least 1) to the last.
    void clearRows(int fromRow);
    // The start of a fill: the header row and one cleared row.
    void cutToOneRow();
    // A total (button shadow) or average (button face) row closing a fill:
    // the whole row in the colour, its label in column 0.
    void setClosingRow(int row, QPalette::ColorRole back, const QString& label);
    bool isNumber(int row, int col) const;
    double number(int row, int col) const;

    journals::CellFormat colFormat(int col) const;
    void setColFormat(int col, journals::CellFormat format);
    int colWidth(int col) const;  // twips, as shown
    void setColWidth(int col, int twips);
    // Sizes the shown columns (up to `lastCol`, all when -1) to the texts
    // they hold in the grid's font, from the widths set (setColWidth) each
    // time: those are a minimum, so a column widened for the long texts of
    // one fill is back to its set width after a fill without them; a column
    // of width 0 stays hidden. Measured on the header and the first and last
    // rows, as a fill writes every row of a column alike.
    void fitColumnsToText(int lastCol = -1);
    void fitColumnsToText(int firstCol, int lastCol);
    Qt::Alignment colAlignment(int col) const;
    void setColAlignment(int col, Qt::Alignment alignment);
    // The weight of a header cell's text (a sorted column shows in bold).
    bool headerBold(int col) const;
    void setHeaderBold(int col, bool bold);

    // Back and fore colours of the cells row1..row2 x col1..col2 (both ends
    // included). An invalid colour returns the cells to the grid's own.
    void setBackColor(int row1, int col1, int row2, int col2, const QColor& color);
    void setForeColor(int row1, int col1, int row2, int col2, const QColor& color);
    QColor cellBackColor(int row, int col) const;  // invalid when the cell has none of its own
    QColor cellForeColor(int row, int col) const;
    // A whole row in the palette colours of the two roles.
    void paintRow(int row, QPalette::ColorRole fore, QPalette::ColorRole back);

    // The current cell; row 0 when there is none (the header cannot be current).
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);

    // The first data row shown at the top; setting it scrolls as far as the grid allows.
    int topRow() const;
    void setTopRow(int row);
    // Shows the grid's end: its last row as the top row, as far as the grid allows.
    void showEnd();
    // Whole rows the grid shows below its header, and whether a row is among them.
    int visibleRows() const;
    bool rowIsVisible(int row) const;
    // Brings the row into view: to the top when above it, to the bottom when below.
    void bringIntoView(int row);
    int rowHeight(int row) const;  // twips; row 0 is the header
    void setRowHeight(int row, int twips);

    // The highlight of a selectable grid: the old row (0: none) back to the
    // window text on the window colour, the new one (0: none) in the
    // highlight colours, brought into view. The row highlighted is the
    // grid's chosen row (a screen reader finds it as the table's selected
    // row).
    void moveHighlight(int oldRow, int newRow);

    // The data row under a point of the viewport, 0 when none.
    int rowAtPoint(const QPoint& viewportPoint) const;

    const GridCells& cells() const;

signals:
    void rowColChange();
    // A mouse button went down over a data row (0: below the last row).
    void mouseDown(Qt::MouseButton button, int row);
    void clickedCell();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void currentCellChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void checkCell(int row, int col) const;
    void checkCol(int col) const;
    void applyWidths();
    void repaintSoon();

    FlexGridModel* model_;
    // The width shown, as a fit made it or as set.
    void showWidth(int col, int twips);

    QVector<int> widths_;        // twips, as shown
    QVector<int> designWidths_;  // twips, as set
    QVector<Qt::Alignment> alignments_;
    QVector<journals::CellFormat> formats_;
    QTimer repaintTimer_;
    bool pressed_ = false;
};
