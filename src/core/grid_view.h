#pragma once
// The base of the program's result and list grids (journals, histories, the
// card and member lists), which may hold a million rows. A screen reader sees
// such a grid as a table whose children are its header cells and the cells of
// the rows in view; every other cell stays reachable by its row and column.
// Left to Qt, a client that asked a long grid for its children made one
// object per cell on the main thread (seconds at 300,000 rows), its answer
// overflowed the accessibility bus, which then dropped the program, and every
// later change of the grid's rows went over all those objects.

#include <QTableView>

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

protected:
    // Tells a screen reader the new current cell by the cell itself: the
    // table's own notice names it by a child number that counts every cell.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
