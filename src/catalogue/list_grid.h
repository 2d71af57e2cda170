#pragma once
// The grid of the card, member, pending-card and goods lists: a table whose
// row 0 is its title row (shown as the table's header) and whose rows 1 and
// up hold the data, addressed as the design addresses them. The cells keep
// their text and colours until they are written again, so a refill redraws
// only the rows it writes; a hundred thousand rows cost no widget per cell.
//
// The grid paints no selection of its own: the lists colour the selected
// row themselves, say which it is (a screen reader finds it as the grid's
// selected row), and keep whole rows (a screen reader is told the row). It
// reports what the operator does (a move of the current cell, presses,
// clicks, double clicks, focus); moves made by code are not reported. A row
// or column outside the grid raises error 381.

#include "core/grid_view.h"

namespace catalogue {

class ListGridModel;

class ListGrid : public GridView {
    Q_OBJECT
public:
    explicit ListGrid(QWidget* parent = nullptr);
    ~ListGrid() override;

    // Rows including the title row (at least 1); columns.
    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);

    // Row 0 is the title row.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    // Empties the texts of one row, its colours kept.
    void clearText(int row);

    // Colours of the cells col1..col2 of a row; an invalid colour gives the
    // cells back the grid's own. Row 0 colours the title row's background.
    void setForeColor(int row, int col1, int col2, const QColor& color);
    void setBackColor(int row, int col1, int col2, const QColor& color);
    QColor foreColor(int row, int col) const;  // invalid: none of its own
    QColor backColor(int row, int col) const;
    // The whole row in the two colours.
    void paintRow(int row, const QColor& fore, const QColor& back);

    int colWidth(int col) const;  // twips
    void setColWidth(int col, int twips);
    // The column is made wide enough for the widest of these texts in the
    // grid's font, when its width in twips is not (the widths were designed
    // for a smaller face than the desktop's).
    void fitColTo(int col, const QStringList& texts);
    Qt::Alignment colAlignment(int col) const;
    void setColAlignment(int col, Qt::Alignment alignment);

    // The current cell; row 0 when the grid has none.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);

    // The row the list shows as selected; 0 for none.
    int selectedRow() const { return chosenRow() + 1; }
    void setSelectedRow(int row) { setChosenRow(row - 1); }

    // The data row shown at the top; setting it scrolls as far as the grid allows.
    int topRow() const;
    void setTopRow(int row);
    // Height of a row in twips; row 0 is the title row.
    int rowHeight(int row) const;
    // The row a press at the point of the viewport designates: the rows
    // below the last one count on as if the grid went on.
    int rowAtPoint(const QPoint& viewportPoint) const;

signals:
    // The operator moved the current cell (keys, mouse).
    void rowColChange();
    // A button went down over row `row` (0: the title row).
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row);
    void clicked(int row);
    void doubleClicked(int row);
    void gotFocus();
    void lostFocus();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentCellChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkRow(int row) const;
    void checkCol(int col) const;
    void moveCurrent(int row, int col);

    ListGridModel* model_;
    void applyWidth(int col);
    QList<int> widths_;     // twips
    QList<int> minWidths_;  // pixels
    bool moving_ = false;  // a move made by code
    int pressedRow_ = -1;
};

// The system colours the lists paint with.
namespace syscolor {
QColor windowText();      // text of a row
QColor grayText();        // text of an inactive card or member
QColor window();          // background of a row
QColor highlight();       // background of the selected row
QColor highlightText();   // text of the selected row
QColor highlight3D();     // the goods grid's title row
}  // namespace syscolor

}  // namespace catalogue
