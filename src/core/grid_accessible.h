#pragma once
// What a screen reader sees of a GridView (core/grid_view.h): a table whose
// children are the header cells and the cells of the rows in view, in that
// order. The cell objects live while their row is in view (the current cell
// also while it is not); a cell asked for by row and column beyond the view
// lives until the view moves, and a page's worth of such cells at most.
// Cells are known by their place and read the grid's texts when asked. A
// screen reader keeps the name an object gave it: once the grid shows other
// texts at the place (a refill), the object is replaced by a new one, under
// a new id, when the grid's texts change and whenever it would be handed out
// again. A refill goes over the objects kept only, never over the rows.
//
// A grid whose owner keeps whole rows also has row objects, one for the
// current row (and the rows in view asked for): named by the texts of its
// cells, told to the screen reader as the focus and the table's focus child.
// They are not among the table's children.
//
// The row a GridView's owner has chosen is the table's selected row: its
// cells and its row object are selected, and a reader is told when the
// choice moves (the objects' selected state, and the selection).

class QAccessibleInterface;
class QTableView;

namespace gridaccessible {
// Installs the interface for every GridView; the first grid built calls it.
void install();
// The cell (row, column) of the grid's model, -1 as row for the header; null
// outside the grid.
QAccessibleInterface* cell(QTableView* grid, int row, int column);
// The row object of a data row; null outside the grid.
QAccessibleInterface* row(QTableView* grid, int row);
// The grid's texts changed: the objects whose names no longer say what the
// grid shows are replaced.
void renew(QTableView* grid);
// The owner's chosen row moved from `before` to `now` (-1: none): the
// reader is told (core/reader_notices.h).
void chosenRowChanged(QTableView* grid, int before, int now);
}  // namespace gridaccessible
