#pragma once
// The base of the program's result and list grids (journals, histories, the
// card and member lists), which may hold a million rows. A screen reader sees
// such a grid as a table whose children are its header cells and the cells of
// the rows in view; every other cell stays reachable by its row and column.
// Left to Qt, a client that asked a long grid for its children made one
// object per cell on the main thread (seconds at 300,000 rows), its answer
// overflowed the accessibility bus, which then dropped the program, and every
// later change of the grid's rows went over all those objects.
//
// A screen reader is told the current cell once per move of the operator's,
// after the grid's owner has answered the move: an owner that keeps whole
// rows puts the current cell back on the row's first column, and the reader
// heard both cells. A grid whose owner keeps whole rows tells the row,
// named by its cells' texts. A move that changes nothing the reader would
// say (Right in a list of whole rows, as Left on column 0) tells nothing; a
// move the reader was not told (made while the grid lacks the focus) leaves
// nothing told, and so does the focus leaving the grid: the key after it
// tells where it lands. A screen reader keeps the name of every object it
// was told; the objects whose places show other texts after a refill are
// replaced (core/grid_accessible.h).
//
// The grid keeps no selection of its own that a reader could ask for: an
// owner that chooses a row, and paints it as chosen itself, says which
// (setChosenRow). A reader finds that row as the table's selected row, and
// is told when it changes; what the grid shows and does stays the owner's.

#include <QTableView>

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    // The grid's owner keeps whole rows as current (it chooses a row, and
    // puts the current cell back on its first column).
    void setKeepsRows(bool rows);
    bool keepsRows() const { return keepsRows_; }
    // The row the owner has chosen (a row of the model), -1 for none; a
    // row the model no longer has is none.
    void setChosenRow(int row);
    int chosenRow() const;
    // Names the grid for a screen reader after the caption of the list or
    // journal it shows; a colon and blanks at the caption's end are dropped.
    void nameAfter(const QString& caption);
    // Where a menu opened from the keyboard on the current row opens (global):
    // under the start of the current cell, at the grid's top left without one.
    QPoint keyboardMenuPoint() const;

signals:
    // The Menu key or Shift+F10 on the grid (core/context_keys.h): its
    // owner opens what a right press on the current row opens.
    void contextMenuKey();
    // The focus came by Tab or Shift+Tab: the keyboard is on the current row
    // (a screen reader says it), as a click on it puts the mouse there. An
    // owner that chooses rows and has chosen none chooses that one, as a
    // click does.
    void enteredByKeyboard();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) final;
    // The current cell moved (by the operator or by code); a subclass reports
    // it here. The screen reader is told after it.
    virtual void currentCellChanged(const QModelIndex& current, const QModelIndex& previous);
    bool event(QEvent* event) override;          // the keys, the focus leaving
    bool viewportEvent(QEvent* event) override;  // the mouse
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    // The texts of the grid's cells changed other than through its model's
    // dataChanged (a grid that redraws itself a few times a second while it
    // fills says so once each time).
    void textsChanged();
    // A subclass's focusInEvent ends here, once the view has made its
    // current cell: enteredByKeyboard when the focus came by Tab.
    void tellEntry(const QFocusEvent* event);

private:
    friend class NoticeHold;
    // Tells a screen reader the current cell, or row, by the object itself:
    // the table's own notice names a cell by a child number that counts
    // every cell. Only while the grid has the keyboard focus.
    void tellCurrent();

    // What the last notice told: the cell, or the row (column -1), and its name.
    struct Told {
        int row = -1, column = -1;
        QString name;
        bool operator==(const Told&) const = default;
    };

    bool keepsRows_ = false;
    int chosenRow_ = -1;
    int holds_ = 0;       // operator steps and moves under way
    bool untold_ = false;  // the current cell moved since it was last told
    Told lastTold_;
};
