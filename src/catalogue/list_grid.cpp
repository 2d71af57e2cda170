/*
 * Backs ListGrid with a table model that keeps the title row apart from the data cells, so that
 * grid row r is model row r-1 and the title row is served as the horizontal header. ListGrid's
 * setters check the row and column, write through model_->cell, and then call changed. changed
 * gathers the dirty rows and emits one dataChanged per queued flush. setDataRows and setCols flush
 * before they resize, so a pending range is announced against the rows it was recorded for. Moves
 * of the current cell made by code set moving_, which keeps currentCellChanged from reporting
 * them. Presses on the viewport, and on the header through the event filter, become mouseDown,
 * clicked and doubleClicked with grid row numbers.
 */
#include "catalogue/list_grid.h"

#include "core/app_error.h"
#include "core/twips.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <deque>
#include <vector>

namespace catalogue {

namespace {
// A colour counts only while its has-flag is set; with the flag false, fore or back is ignored and
// the view paints its own colour.
struct Cell {
    QString text;
    QRgb fore = 0;
    QRgb back = 0;
    bool hasFore = false;
    bool hasBack = false;
};
}  // namespace

// The cells of the data rows, one flat array row after row, and the title row.
// Changed rows are announced to the view once per turn of the event loop.
class ListGridModel : public QAbstractTableModel {
public:
    explicit ListGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Counts data rows only; the title row lives in title_ and reaches the view as header data.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : dataRows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        // The +1 turns a model row into the grid row that cell() expects; model row 0 is grid row
        // 1.
        const Cell& c = cell(index.row() + 1, index.column());
        switch (role) {
        case Qt::DisplayRole: return c.text;
        case Qt::ForegroundRole: return c.hasFore ? QVariant(QColor(c.fore)) : QVariant();
        case Qt::BackgroundRole: return c.hasBack ? QVariant(QColor(c.back)) : QVariant();
        case Qt::TextAlignmentRole: return QVariant(alignment(index.column()));
        default: return {};
        }
    }
    // Header roles return brushes while data() returns colours; columns outside 0..cols_-1 and
    // vertical sections give an empty value.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= cols_) return {};
        const Cell& c = title_[section];
        switch (role) {
        case Qt::DisplayRole: return c.text;
        case Qt::BackgroundRole: return c.hasBack ? QVariant(QBrush(QColor(c.back))) : QVariant();
        case Qt::ForegroundRole: return c.hasFore ? QVariant(QBrush(QColor(c.fore))) : QVariant();
        default: return {};
        }
    }

    int dataRows() const { return dataRows_; }
    int cols() const { return cols_; }

    // Flushing first emits any pending dataChanged while its rows still exist. Growing from 3 to 5
    // rows inserts model rows 3..4 with empty, uncoloured cells; shrinking to 1 removes model rows
    // 1..2.
    void setDataRows(int n) {
        flush();
        if (n == dataRows_) return;
        if (n > dataRows_) {
            beginInsertRows({}, dataRows_, n - 1);
            cells_.resize(size_t(n) * size_t(cols_));
            dataRows_ = n;
            endInsertRows();
        } else {
            beginRemoveRows({}, n, dataRows_ - 1);
            cells_.resize(size_t(n) * size_t(cols_));
            dataRows_ = n;
            endRemoveRows();
        }
    }
    // The row stride changes, so the cells are rebuilt in a reset. With 3 rows going from 4
    // columns to 2, cell (r,c) moves from r*4+c to r*2+c and columns 2..3 are dropped. Titles and
    // alignments of kept columns stay, and new columns get left/top alignment.
    void setCols(int n) {
        flush();
        beginResetModel();
        std::deque<Cell> cells(size_t(dataRows_) * size_t(n));
        for (int r = 0; r < dataRows_; ++r)
            for (int c = 0; c < std::min(n, cols_); ++c) cells[size_t(r) * n + c] = std::move(cells_[size_t(r) * cols_ + c]);
        cells_ = std::move(cells);
        title_.resize(size_t(n));
        alignments_.resize(size_t(n), Qt::AlignLeft | Qt::AlignTop);
        cols_ = n;
        endResetModel();
    }

    // No bounds check here; ListGrid calls checkRow and checkCol before it reaches a cell.
    Cell& cell(int row, int col) { return row == 0 ? title_[size_t(col)] : cells_[size_t(row - 1) * cols_ + col]; }
    const Cell& cell(int row, int col) const {
        return row == 0 ? title_[size_t(col)] : cells_[size_t(row - 1) * cols_ + col];
    }

    Qt::Alignment alignment(int col) const { return alignments_[size_t(col)]; }
    void setAlignment(int col, Qt::Alignment a) {
        alignments_[size_t(col)] = a;
        // data() applies the alignment only to data rows, so every data row is marked changed and
        // the header is not.
        changed(1, dataRows_);
    }

    // A change of the rows first..last (grid rows; 0 the title row).
    void changed(int first, int last) {
        // Title-row changes go out at once as a header change; only data rows are merged and
        // deferred.
        if (first == 0) {
            emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
            if (last == 0) return;
            first = 1;
        }
        if (last < first || dataRows_ == 0) return;
        // Pending ranges widen to cover each new one: changed(3,3) and then changed(7,9) before a
        // flush yield 3..9, one dataChanged for model rows 2..8.
        dirtyFirst_ = dirtyPending_ ? std::min(dirtyFirst_, first) : first;
        dirtyLast_ = dirtyPending_ ? std::max(dirtyLast_, last) : last;
        if (dirtyPending_) return;
        dirtyPending_ = true;
        // dirtyPending_ lets only one queued flush exist at a time; it runs on a later turn of the
        // event loop.
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }
    void flush() {
        if (!dirtyPending_) return;
        dirtyPending_ = false;
        // The range is clamped to the current row count, so only rows that still exist are
        // announced.
        const int last = std::min(dirtyLast_, dataRows_);
        // With no columns there is no valid index to name, so nothing is emitted.
        if (dirtyFirst_ <= last && cols_ > 0) emit dataChanged(index(dirtyFirst_ - 1, 0), index(last - 1, cols_ - 1));
    }

private:
    // A deque: a row more or less moves none of the others.
    std::deque<Cell> cells_;
    std::vector<Cell> title_;
    std::vector<Qt::Alignment> alignments_;
    int dataRows_ = 0;
    int cols_ = 0;
    bool dirtyPending_ = false;
    int dirtyFirst_ = 0, dirtyLast_ = 0;
};

namespace {
// Every out-of-range row, column or count ends here as AppError 381.
[[noreturn]] void outOfRange() { throw AppError(381, QStringLiteral("Subscript out of range")); }

// An invalid QColor means the cell has no colour of its own.
QColor own(bool has, QRgb value) { return has ? QColor(value) : QColor(); }
}  // namespace

// There is no selection and no editing: the lists show their selected row through cell colours.
// The fixed 16-pixel row height is what rowAtPoint divides by, and the header's viewport filter
// turns header presses into row-0 events.
ListGrid::ListGrid(QWidget* parent) : GridView(parent), model_(new ListGridModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setKeepsRows(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(16);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    setMouseTracking(false);
}

ListGrid::~ListGrid() = default;

void ListGrid::checkRow(int row) const {
    // Grid rows run from 0 to dataRows(), title included: with 10 data rows, rows 0..10 are
    // accepted.
    if (row < 0 || row > model_->dataRows()) outOfRange();
}
void ListGrid::checkCol(int col) const {
    if (col < 0 || col >= model_->cols()) outOfRange();
}

int ListGrid::rows() const { return model_->dataRows() + 1; }
void ListGrid::setRows(int rows) {
    // rows counts the title row, so 1 means no data rows and anything less is refused.
    if (rows < 1) outOfRange();
    // The current row is read before shrinking, because removing its row clears it.
    const int current = row();
    {
        // Dropped rows take the current cell with them, silently.
        const QSignalBlocker quiet(this);
        moving_ = true;
        model_->setDataRows(rows - 1);
        moving_ = false;
    }
    // A current cell in a dropped row moves to the last remaining row: current 8 after setRows(5)
    // becomes row 4. setRows(1) gives row 0, which clears the current cell.
    if (current >= rows) moveCurrent(rows - 1, col());
}
int ListGrid::cols() const { return model_->cols(); }
// New columns start with width 0 in twips and no fitted minimum. Only columns with a positive twip
// width are applied again after the model reset.
void ListGrid::setCols(int cols) {
    if (cols < 0) outOfRange();
    model_->setCols(cols);
    widths_.resize(cols);
    minWidths_.resize(cols);
    for (int c = 0; c < cols; ++c)
        if (widths_[c] > 0) applyWidth(c);
}

QString ListGrid::text(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return model_->cell(row, col).text;
}
void ListGrid::setText(int row, int col, const QString& text) {
    checkRow(row);
    checkCol(col);
    model_->cell(row, col).text = text;
    // For row 0, changed emits a header change instead of a row change.
    model_->changed(row, row);
}
void ListGrid::clearText(int row) {
    checkRow(row);
    for (int c = 0; c < model_->cols(); ++c) model_->cell(row, c).text.clear();
    model_->changed(row, row);
}

void ListGrid::setForeColor(int row, int col1, int col2, const QColor& color) {
    checkRow(row);
    checkCol(col1);
    checkCol(col2);
    // The two columns may come in either order: setForeColor(2, 3, 1, c) colours columns 1..3.
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c) {
        Cell& cell = model_->cell(row, c);
        // An invalid colour clears the flag; the rgb value still stored is then never read.
        cell.hasFore = color.isValid();
        cell.fore = color.rgb();
    }
    model_->changed(row, row);
}
void ListGrid::setBackColor(int row, int col1, int col2, const QColor& color) {
    checkRow(row);
    checkCol(col1);
    checkCol(col2);
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c) {
        Cell& cell = model_->cell(row, c);
        cell.hasBack = color.isValid();
        cell.back = color.rgb();
    }
    model_->changed(row, row);
}
QColor ListGrid::foreColor(int row, int col) const {
    checkRow(row);
    checkCol(col);
    const Cell& c = model_->cell(row, col);
    return own(c.hasFore, c.fore);
}
QColor ListGrid::backColor(int row, int col) const {
    checkRow(row);
    checkCol(col);
    const Cell& c = model_->cell(row, col);
    return own(c.hasBack, c.back);
}
void ListGrid::paintRow(int row, const QColor& fore, const QColor& back) {
    // With no columns, the checkCol calls in the setters would raise 381, so an empty grid is left
    // alone.
    if (cols() == 0) return;
    setForeColor(row, 0, cols() - 1, fore);
    setBackColor(row, 0, cols() - 1, back);
}

int ListGrid::colWidth(int col) const {
    checkCol(col);
    return widths_[col];
}
void ListGrid::setColWidth(int col, int tw) {
    checkCol(col);
    widths_[col] = tw;
    applyWidth(col);
}
void ListGrid::fitColTo(int col, const QStringList& texts) {
    checkCol(col);
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, metrics.horizontalAdvance(t));
    // The minimum is the widest text in pixels, plus the focus frame's horizontal margin on each
    // side, plus 6 pixels.
    minWidths_[col] = widest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 6;
    applyWidth(col);
}
// The larger of the designed width and the fitted minimum wins: if 670 twips come to 45 pixels and
// the fit needs 52, the column is 52 pixels wide.
void ListGrid::applyWidth(int col) { setColumnWidth(col, std::max(twips::toPixelsX(widths_[col]), minWidths_[col])); }
Qt::Alignment ListGrid::colAlignment(int col) const {
    checkCol(col);
    return model_->alignment(col);
}
void ListGrid::setColAlignment(int col, Qt::Alignment alignment) {
    checkCol(col);
    model_->setAlignment(col, alignment);
}

int ListGrid::row() const {
    const QModelIndex i = currentIndex();
    // Model rows count from 0 under the title row, hence the +1; with no current cell the grid
    // reports row 0.
    return i.isValid() ? i.row() + 1 : 0;
}
int ListGrid::col() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}
void ListGrid::setRow(int row) {
    checkRow(row);
    moveCurrent(row, col());
}
void ListGrid::setCol(int col) {
    checkCol(col);
    moveCurrent(row(), col);
}
// The title row cannot hold the current cell, so row 0 clears it. The column is clamped into the
// grid, and NoUpdate leaves the selection model's selection untouched.
void ListGrid::moveCurrent(int row, int col) {
    moving_ = true;
    if (row <= 0 || cols() == 0) selectionModel()->clearCurrentIndex();
    else selectionModel()->setCurrentIndex(model_->index(row - 1, std::clamp(col, 0, cols() - 1)), QItemSelectionModel::NoUpdate);
    moving_ = false;
}

int ListGrid::topRow() const {
    if (model_->dataRows() == 0) return 1;
    // With per-item scrolling the scroll bar value is a count of rows scrolled past; the +1 makes
    // it a grid row.
    return verticalScrollBar()->value() + 1;
}
void ListGrid::setTopRow(int row) {
    checkRow(row);
    // Rows 0 and 1 both scroll to the top.
    verticalScrollBar()->setValue(std::max(0, row - 1));
}
int ListGrid::rowHeight(int row) const {
    checkRow(row);
    // A hidden header still reports the height it would take, through its size hint.
    if (row == 0) return twips::fromPixelsY(horizontalHeader()->isVisible() ? horizontalHeader()->height()
                                                                            : horizontalHeader()->sizeHint().height());
    return twips::fromPixelsY(QTableView::rowHeight(row - 1));
}
int ListGrid::rowAtPoint(const QPoint& p) const {
    // The fixed row height is used, not the rows' real positions, so points below the last row
    // keep counting. With a height of 16, y=40 and topRow 5, the result is 40/16+5 = 7. A negative
    // y gives topRow.
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(0, p.y()) / height + topRow();
}

void ListGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const int r = rowAtPoint(event->position().toPoint());
    pressedRow_ = r;
    emit mouseDown(event->button(), event->modifiers(), r);
    // A left press moves the current cell to the cell pressed, as the operator sees it.
    if (event->button() == Qt::LeftButton && r >= 1 && r < rows()) {
        const int c = columnAt(event->position().toPoint().x());
        // This goes through setCurrentIndex without moving_, so the move is reported as the
        // operator's and raises rowColChange.
        if (r != row() || (c >= 0 && c != col())) setCurrentIndex(model_->index(r - 1, c >= 0 ? c : col()));
    }
    event->accept();
}
void ListGrid::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a press recorded on the viewport and a release inside the widget; its row
    // comes from the release point, not the press.
    if (pressedRow_ >= 0 && rect().contains(event->position().toPoint())) emit clicked(rowAtPoint(event->position().toPoint()));
    pressedRow_ = -1;
    event->accept();
}
void ListGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    pressedRow_ = rowAtPoint(event->position().toPoint());
    emit doubleClicked(pressedRow_);
    event->accept();
}
// Moves are accepted without reaching the base view, so dragging with a button held changes
// nothing.
void ListGrid::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void ListGrid::focusInEvent(QFocusEvent* event) {
    // The view makes its first cell current when it gets the focus without
    // one; that is no move of the operator's.
    moving_ = true;
    QTableView::focusInEvent(event);
    moving_ = false;
    // The signal is emitted after the base handler has run with moving_ set, so any cell it made
    // current raised no rowColChange.
    emit gotFocus();
    tellEntry(event);
}
void ListGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    emit lostFocus();
}

void ListGrid::currentCellChanged(const QModelIndex& current, const QModelIndex&) {
    if (moving_) return;
    // Only moves made by the operator are scrolled into view and reported.
    if (current.isValid()) scrollTo(current);
    emit rowColChange();
}

// Header mouse events are consumed, so the header itself never acts on them. A release counts as a
// click only after a press on the header, which leaves pressedRow_ at 0.
bool ListGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            setFocus(Qt::MouseFocusReason);
            pressedRow_ = 0;
            emit mouseDown(m->button(), m->modifiers(), 0);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (pressedRow_ == 0) emit clicked(0);
            pressedRow_ = -1;
            return true;
        case QEvent::MouseButtonDblClick:
            pressedRow_ = 0;
            emit doubleClicked(0);
            return true;
        default: break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

namespace syscolor {
// These colours are read from the application palette at each call; grayText uses the disabled
// group's text colour and the rest use the active group.
QColor windowText() { return QApplication::palette().color(QPalette::Active, QPalette::Text); }
QColor grayText() { return QApplication::palette().color(QPalette::Disabled, QPalette::Text); }
QColor window() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }
QColor highlight() { return QApplication::palette().color(QPalette::Active, QPalette::Highlight); }
QColor highlightText() { return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText); }
QColor highlight3D() { return QApplication::palette().color(QPalette::Active, QPalette::Light); }
}  // namespace syscolor

}  // namespace catalogue
