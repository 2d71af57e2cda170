#include "core/grid_accessible.h"

#include "core/grid_view.h"
#include "core/reader_notices.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <optional>

namespace gridaccessible {

namespace {

class GridTable;

// The row the grid's owner has chosen, -1 for none.
int chosenRow(const QTableView* grid) {
    const auto* g = qobject_cast<const GridView*>(grid);
    return g ? g->chosenRow() : -1;
}
// The owner keeps whole rows: it chooses one, which a reader may ask for.
bool keepsRows(const QTableView* grid) {
    const auto* g = qobject_cast<const GridView*>(grid);
    return g && g->keepsRows();
}

// What a screen reader says of a cell.
QString spokenText(const QModelIndex& i) {
    const QString spoken = i.data(Qt::AccessibleTextRole).toString();
    return spoken.isEmpty() ? i.data(Qt::DisplayRole).toString() : spoken;
}

// What a cell and a row object share: a place in the grid, no children, the
// table as parent, texts read from the grid.
class GridLeaf : public QAccessibleInterface {
public:
    explicit GridLeaf(QTableView* grid) : grid_(grid) {}

    // The name, read from the grid; the last one given out is kept, as a
    // screen reader keeps it for the object until told that it changed.
    QString text(QAccessible::Text t) const final {
        if (t != QAccessible::Name || !isValid()) return {};
        given_ = name();
        return *given_;
    }
    // The grid now shows other texts than the name given out (a refill put
    // another card at the place): a reader would say the name it keeps.
    bool outdated() const { return given_ && isValid() && name() != *given_; }

    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // Called only while the leaf is valid.
    virtual QString name() const = 0;

    QPointer<QTableView> grid_;

private:
    mutable std::optional<QString> given_;
};

// One cell of the grid, or of its header (row -1), known by its place.
class GridCell : public GridLeaf, public QAccessibleTableCellInterface {
public:
    GridCell(QTableView* grid, int row, int column) : GridLeaf(grid), row_(row), column_(column) {}

    bool isValid() const override {
        const QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
        return m && column_ < m->columnCount(grid_->rootIndex()) && row_ < m->rowCount(grid_->rootIndex());
    }
    QString name() const override {
        if (row_ < 0) return grid_->model()->headerData(column_, Qt::Horizontal, Qt::DisplayRole).toString();
        return spokenText(index());
    }

    QRect rect() const override {
        if (!isValid()) return {};
        if (row_ < 0) {
            const QHeaderView* h = grid_->horizontalHeader();
            return QRect(h->sectionViewportPosition(column_), 0, h->sectionSize(column_), h->height())
                .translated(h->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        return grid_->visualRect(index()).translated(grid_->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // A grid on a page not shown shows nothing of itself, whatever its
        // own view holds.
        s.invisible = s.offscreen = !grid_->isVisible();
        if (row_ < 0) return s;
        const QRect shown = grid_->visualRect(index());
        s.invisible = s.offscreen = s.invisible || !shown.intersects(grid_->viewport()->rect());
        s.focusable = true;
        s.focused = grid_->hasFocus() && grid_->currentIndex() == index();
        s.selectable = keepsRows(grid_);
        s.selected = isSelected();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface && row_ >= 0 ? static_cast<QAccessibleTableCellInterface*>(this)
                                                                   : nullptr;
    }

    bool isSelected() const override {
        return grid_ && row_ >= 0 && (row_ == chosenRow(grid_) || grid_->selectionModel()->isSelected(index()));
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    int row() const { return row_; }
    int column() const { return column_; }

private:
    QModelIndex index() const { return grid_->model()->index(row_, column_, grid_->rootIndex()); }

    int row_, column_;
};

// A data row of a grid whose owner keeps whole rows, known by its place:
// named by the texts of its shown cells, in column order.
class GridRow : public GridLeaf {
public:
    GridRow(QTableView* grid, int row) : GridLeaf(grid), row_(row) {}

    bool isValid() const override {
        const QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
        return m && row_ < m->rowCount(grid_->rootIndex());
    }
    QString name() const override {
        QStringList texts;
        for (int c = 0; c < columns(); ++c) {
            if (grid_->isColumnHidden(c)) continue;
            const QString text = spokenText(index(c));
            if (!text.isEmpty()) texts << text;
        }
        return texts.join(QStringLiteral(", "));
    }

    QRect rect() const override {
        if (!isValid()) return {};
        QRect shown;
        for (int c = 0; c < columns(); ++c)
            if (!grid_->isColumnHidden(c)) shown |= grid_->visualRect(index(c));
        return shown.translated(grid_->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::Row; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = s.offscreen =
            !grid_->isVisible() ||
            (!grid_->visualRect(index(0)).intersects(grid_->viewport()->rect()) && columns() > 0);
        s.focusable = true;
        s.focused = grid_->hasFocus() && grid_->currentIndex().row() == row_;
        s.selectable = true;
        s.selected = chosenRow(grid_) == row_;
        return s;
    }

    int row() const { return row_; }

private:
    int columns() const { return grid_->model()->columnCount(grid_->rootIndex()); }
    QModelIndex index(int column) const { return grid_->model()->index(row_, column, grid_->rootIndex()); }

    int row_;
};

// The rows in view and the number of columns.
struct Window {
    int first = 0, last = -1, columns = 0;
    int rows() const { return last - first + 1; }
    bool contains(int row) const { return row >= first && row <= last; }
    bool operator==(const Window&) const = default;
};

class GridTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTable(QTableView* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridTable() override {
        for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The header cells, then the cells of the rows in view row by row.
    int childCount() const override {
        const Window w = inView();
        return headerCells(w) + std::max(0, w.rows()) * w.columns;
    }
    QAccessibleInterface* child(int i) const override {
        const Window w = inView();
        const int header = headerCells(w);
        if (i < 0 || i >= header + std::max(0, w.rows()) * w.columns) return nullptr;
        if (i < header) return cell(-1, i);
        i -= header;
        return cell(w.first + i / w.columns, i % w.columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* c = dynamic_cast<const GridCell*>(child);
        if (!c || cached(c->row(), c->column()) != child) return -1;
        const int row = c->row(), column = c->column();
        const Window w = inView();  // drops the cell when its row has left the view
        if (cached(row, column) != child) return -1;
        if (row < 0) return column < headerCells(w) ? column : -1;
        if (!w.contains(row) || column >= w.columns) return -1;
        return headerCells(w) + (row - w.first) * w.columns + column;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at(x, y);
        const QHeaderView* h = grid()->horizontalHeader();
        const QPoint onHeader = h->mapFromGlobal(at);
        if (!h->isHidden() && h->rect().contains(onHeader)) {
            const int column = h->logicalIndexAt(onHeader);
            return column >= 0 ? cell(-1, column) : nullptr;
        }
        const QModelIndex i = grid()->indexAt(grid()->viewport()->mapFromGlobal(at));
        return i.isValid() ? cell(i.row(), i.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex i = grid()->currentIndex();
        if (!i.isValid()) return nullptr;
        return keepsRows(grid()) ? rowObject(i.row()) : cell(i.row(), i.column());
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return row >= 0 ? cell(row, column) : nullptr;
    }
    int rowCount() const override { return model() ? model()->rowCount(grid()->rootIndex()) : 0; }
    int columnCount() const override { return model() ? model()->columnCount(grid()->rootIndex()) : 0; }
    QString columnDescription(int column) const override {
        return model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override {
        return model() ? model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    // The selection is the row the owner has chosen (it paints it itself;
    // the grid keeps none of its own), and a client cannot make one.
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        const int row = chosenRow(grid());
        for (int c = 0; row >= 0 && c < columnCount(); ++c)
            if (!grid()->isColumnHidden(c))
                if (QAccessibleInterface* made = cell(row, c)) cells << made;
        return cells;
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return chosenRow(grid()) >= 0 ? 1 : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        const int row = chosenRow(grid());
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == chosenRow(grid()); }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells are known by their place and read the grid when asked: nothing to
    // move or drop here (the next question finds the new rows in view).
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The cell at (row, column), -1 as row for the header; made on demand.
    QAccessibleInterface* cell(int row, int column) const {
        const Window w = inView();
        if (column < 0 || column >= w.columns || row < -1 || row >= rowCount()) return nullptr;
        if (QAccessibleInterface* known = upToDate(row, column)) return known;
        if (row >= 0) makingBeyondView(w, row, column);
        return keep(row, column, new GridCell(grid(), row, column));
    }
    // The row object of a data row, made on demand; kept as the cells are.
    QAccessibleInterface* rowObject(int row) const {
        if (row < 0 || row >= rowCount()) return nullptr;
        const Window w = inView();
        if (QAccessibleInterface* known = upToDate(row, kWholeRow)) return known;
        makingBeyondView(w, row, kWholeRow);
        return keep(row, kWholeRow, new GridRow(grid(), row));
    }
    // The header cell of a column, without looking at the view: a cell asking
    // for its header is never dropped on the way.
    QAccessibleInterface* headerCell(int column) const {
        if (column < 0 || column >= columnCount()) return nullptr;
        QAccessibleInterface* known = upToDate(-1, column);
        return known ? known : keep(-1, column, new GridCell(grid(), -1, column));
    }
    // Replaces every object whose name no longer says what the grid shows
    // (the next question makes it anew, under another id): a screen reader
    // keeps an object's name, and would say what the place showed before.
    void renew() const {
        drop([this](int row, int column) {
            const auto* leaf = dynamic_cast<const GridLeaf*>(cached(row, column));
            return leaf && leaf->outdated();
        });
    }

private:
    // The column under which a row object is kept.
    static constexpr int kWholeRow = -1;

    QTableView* grid() const { return static_cast<QTableView*>(widget()); }
    const QAbstractItemModel* model() const { return grid()->model(); }
    static quint64 key(int row, int column) {
        return (static_cast<quint64>(static_cast<quint32>(row + 1)) << 32) | static_cast<quint32>(column);
    }
    // The current cell, or for a row object the current row.
    bool isCurrent(int row, int column) const {
        const QModelIndex i = grid()->currentIndex();
        return i.isValid() && i.row() == row && (column == kWholeRow || i.column() == column);
    }
    int headerCells(const Window& w) const { return grid()->horizontalHeader()->isHidden() ? 0 : w.columns; }
    QAccessibleInterface* cached(int row, int column) const {
        const auto found = cells_.constFind(key(row, column));
        return found != cells_.constEnd() ? QAccessible::accessibleInterface(*found) : nullptr;
    }
    // The object kept for the place, unless it is outdated (then it goes).
    QAccessibleInterface* upToDate(int row, int column) const {
        const auto found = cells_.find(key(row, column));
        if (found == cells_.end()) return nullptr;
        QAccessibleInterface* known = QAccessible::accessibleInterface(*found);
        const auto* leaf = dynamic_cast<const GridLeaf*>(known);
        if (!leaf || !leaf->outdated()) return known;
        QAccessible::deleteAccessibleInterface(*found);
        cells_.erase(found);
        return nullptr;
    }
    QAccessibleInterface* keep(int row, int column, QAccessibleInterface* made) const {
        cells_.insert(key(row, column), QAccessible::registerAccessibleInterface(made));
        return made;
    }
    // An object about to be made for a data row: beyond the view, past a
    // page's worth of such objects, those beyond the view go.
    void makingBeyondView(const Window& w, int row, int column) const {
        if (w.contains(row) || isCurrent(row, column) ||
            ++beyondView_ <= std::max(std::max(0, w.rows()) * w.columns, w.columns))
            return;
        drop([&](int r, int c) { return r >= 0 && !w.contains(r) && !isCurrent(r, c); });
        beyondView_ = 1;
    }

    // The rows in view now. When they changed since the last question, the
    // cells of the rows that left the view are dropped.
    Window inView() const {
        Window w;
        const int rows = rowCount();
        w.columns = columnCount();
        const int height = grid()->viewport()->height();
        if (rows > 0 && w.columns > 0 && height > 0) {
            w.first = grid()->rowAt(0);
            w.last = grid()->rowAt(height - 1);
            if (w.first < 0) w.last = -1, w.first = 0;  // scrolled past the last row
            else if (w.last < 0) w.last = rows - 1;     // the rows end above the bottom
        }
        if (w != window_) {
            window_ = w;
            beyondView_ = 0;
            drop([&](int r, int c) { return c >= w.columns || r >= rows || (r >= 0 && !w.contains(r) && !isCurrent(r, c)); });
        }
        return w;
    }

    template <class Pred>
    void drop(Pred gone) const {
        for (auto it = cells_.begin(); it != cells_.end();) {
            const int row = static_cast<int>(it.key() >> 32) - 1, column = static_cast<int>(it.key() & 0xFFFFFFFF);
            if (gone(row, column)) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = cells_.erase(it);
            } else {
                ++it;
            }
        }
    }

    mutable QHash<quint64, QAccessible::Id> cells_;
    mutable Window window_;
    mutable int beyondView_ = 0;  // cells made beyond the view since it last moved
};

QList<QAccessibleInterface*> GridCell::columnHeaderCells() const {
    if (row_ < 0 || !grid_ || grid_->horizontalHeader()->isHidden()) return {};
    auto* table = dynamic_cast<GridTable*>(parent());
    QAccessibleInterface* header = table ? table->headerCell(column_) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className != QLatin1String("GridView")) return nullptr;
    auto* grid = qobject_cast<GridView*>(object);
    return grid ? new GridTable(grid) : nullptr;
}

GridTable* tableOf(QTableView* grid) { return dynamic_cast<GridTable*>(QAccessible::queryAccessibleInterface(grid)); }

}  // namespace

void install() {
    static const bool installed = (QAccessible::installFactory(factory), true);
    Q_UNUSED(installed);
}

QAccessibleInterface* cell(QTableView* grid, int row, int column) {
    GridTable* table = tableOf(grid);
    return table ? table->cell(row, column) : nullptr;
}

void chosenRowChanged(QTableView* grid, int before, int now) {
    GridTable* table = tableOf(grid);
    if (!table) return;
    // The object a reader meets for a row: the row, or in a grid of cells the
    // cell of the current column.
    const auto objectOf = [&](int row) -> QAccessibleInterface* {
        if (row < 0) return nullptr;
        if (keepsRows(grid)) return table->rowObject(row);
        return table->cell(row, std::max(0, grid->currentIndex().column()));
    };
    QAccessible::State selected;
    selected.selected = true;
    if (QAccessibleInterface* left = objectOf(before)) {
        QAccessibleStateChangeEvent unselected(left, selected);
        readernotices::tell(&unselected);
    }
    if (QAccessibleInterface* chosen = objectOf(now)) {
        QAccessibleStateChangeEvent stateChange(chosen, selected);
        readernotices::tell(&stateChange);
        QAccessibleEvent selection(chosen, QAccessible::Selection);
        readernotices::tell(&selection);
    }
}

QAccessibleInterface* row(QTableView* grid, int row) {
    GridTable* table = tableOf(grid);
    return table ? table->rowObject(row) : nullptr;
}

void renew(QTableView* grid) {
    if (GridTable* table = tableOf(grid)) table->renew();
}

}  // namespace gridaccessible
