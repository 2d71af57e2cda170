/*
 * Shows a table whose first row is the horizontal header and whose other rows come from a flat Qt
 * model, so grid row r is model row r - 1 and row 0 never has a model index. FlexGridModel holds
 * the texts and numbers, the header texts, the bold headers and the cell colours; FlexGrid holds
 * the per-column widths, alignments and formats that the model reads back while painting. Widths
 * and heights are set in twips and turned into pixels. Body edits go through repaintSoon, which
 * merges them into one redraw and one textsChanged signal at most every 100 ms. Out-of-range rows
 * and columns raise AppError.
 */
#include "journals/flex_grid.h"

#include "core/app_error.h"
#include "core/twips.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>

using journals::CellFormat;

// The grid's data: the header texts, the body cells (grid row r is body row
// r - 1) and the cells' own colours.
class FlexGridModel : public QAbstractTableModel {
public:
    // The grid is the Qt parent, so the model is deleted with the grid; grid_ is only read for
    // column alignment and format.
    explicit FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    // A flat table: no index has children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cells.rows(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cells.columns(); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int r = index.row(), c = index.column();
        switch (role) {
        case Qt::DisplayRole: return text(r, c);
        // Only the horizontal part is stored per column; the vertical part is added here, top for
        // cells and centred for the header.
        case Qt::TextAlignmentRole: return QVariant::fromValue(grid_->colAlignment(c) | Qt::AlignTop);
        case Qt::BackgroundRole: {
            // Colours are keyed by grid row, so model row r looks up r + 1. A missing entry gives
            // an invalid colour and the view's palette is used.
            const QColor color = back.value(key(r + 1, c));
            return color.isValid() ? QVariant(color) : QVariant();
        }
        case Qt::ForegroundRole: {
            const QColor color = fore.value(key(r + 1, c));
            return color.isValid() ? QVariant(color) : QVariant();
        }
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Only horizontal headers answer, since the vertical header is hidden.
        if (orientation != Qt::Horizontal || section < 0 || section >= headers.size()) return {};
        if (role == Qt::DisplayRole) return headers.at(section);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(grid_->colAlignment(section) | Qt::AlignVCenter);
        if (role == Qt::FontRole && boldHeaders.contains(section)) {
            QFont font = grid_->horizontalHeader()->font();
            font.setBold(true);
            return font;
        }
        return {};
    }

    // Numbers are formatted with the column's current format each time they are shown, so changing
    // a column's format changes its display without rewriting the cells. An empty cell shows a
    // null string.
    QString text(int bodyRow, int c) const {
        if (cells.isEmpty(bodyRow, c)) return {};
        if (!cells.isNumber(bodyRow, c)) return cells.text(bodyRow, c);
        return journals::formatValue(cells.number(bodyRow, c), grid_->colFormat(c));
    }

    // Row in the upper bits, column in the low 20 bits: row 3, column 2 gives 3 × 1048576 + 2 =
    // 3145730.
    static quint64 key(int row, int col) { return (static_cast<quint64>(row) << 20) | static_cast<quint64>(col); }

    // Rows are inserted or removed between the begin and end notifications, so attached views
    // never see the cells and the row count disagree.
    void setBodyRows(int count) {
        const int now = cells.rows();
        if (count == now) return;
        if (count > now) {
            beginInsertRows({}, now, count - 1);
            cells.resize(count, cells.columns());
            endInsertRows();
        } else {
            beginRemoveRows({}, count, now - 1);
            cells.resize(count, cells.columns());
            dropColoursFrom(count + 1, 0);
            endRemoveRows();
        }
    }

    // A change in the number of columns resets the whole model. The headers are padded with empty
    // texts or cut to the new count, and bold marks and colours of dropped columns are forgotten.
    void setColumns(int count) {
        beginResetModel();
        cells.resize(cells.rows(), count);
        while (headers.size() < count) headers.append(QString());
        headers.resize(count);
        boldHeaders.removeIf([count](int c) { return c >= count; });
        dropColoursFrom(0, count);
        endResetModel();
    }

    // Forgets the colours of the rows from `row` on and of the columns from `col` on.
    void dropColoursFrom(int row, int col) {
        // A row of 0 disables the row test, so only the column test applies: dropColoursFrom(0, 3)
        // removes every colour in column 3 or beyond, in any row.
        for (QHash<quint64, QColor>* map : {&back, &fore}) {
            for (auto it = map->begin(); it != map->end();) {
                const int r = static_cast<int>(it.key() >> 20), c = static_cast<int>(it.key() & 0xFFFFF);
                if ((row > 0 && r >= row) || c >= col) it = map->erase(it);
                else ++it;
            }
        }
    }

    // Body cells only; the header texts live in headers.
    GridCells cells;
    QStringList headers;
    QSet<int> boldHeaders;
    QHash<quint64, QColor> back, fore;

private:
    FlexGrid* grid_;
};

// The grid starts with the header and one empty body row, each body row 240 twips high.
FlexGrid::FlexGrid(QWidget* parent) : GridView(parent), model_(new FlexGridModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(twips::toPixelsY(240));
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // The header is the grid's fixed row: a click on it moves the current
    // cell nowhere (the view would otherwise make the top row current). A
    // double click still reaches sectionDoubleClicked.
    horizontalHeader()->setSectionsClickable(false);
    // Per-item vertical scrolling makes the scroll bar's value the index of the first visible body
    // row, which topRow and setTopRow rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(100);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] {
        viewport()->update();
        textsChanged();
    });
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    model_->setBodyRows(1);
}

FlexGrid::~FlexGrid() = default;

const GridCells& FlexGrid::cells() const { return model_->cells; }

void FlexGrid::checkCol(int col) const {
    if (col < 0 || col >= cols()) throw AppError(381, QStringLiteral("Subscript out of range"));
}

void FlexGrid::checkCell(int row, int col) const {
    if (row < 0 || row >= rows()) throw AppError(381, QStringLiteral("Subscript out of range"));
    checkCol(col);
}

// Always at least 1, since setRows refuses less and the header row is counted.
int FlexGrid::rows() const { return model_->cells.rows() + 1; }

// setRows(10) keeps the header and 9 body rows.
void FlexGrid::setRows(int rows) {
    if (rows < 1) throw AppError(30009, QStringLiteral("Invalid Row value"));
    model_->setBodyRows(rows - 1);
}

int FlexGrid::cols() const { return model_->cells.columns(); }

void FlexGrid::reserveRows(int rows) { model_->cells.reserve(rows - 1); }

// New columns start at 960 twips, left-aligned, as text. Asking for the current count changes
// nothing, so existing widths and formats are kept.
void FlexGrid::setCols(int cols) {
    if (cols < 0) throw AppError(30010, QStringLiteral("Invalid Col value"));
    if (cols == this->cols()) return;
    model_->setColumns(cols);
    widths_.resize(cols, 960);
    designWidths_.resize(cols, 960);
    alignments_.resize(cols, Qt::AlignLeft);
    formats_.resize(cols, CellFormat::Text);
    applyWidths();
}

QString FlexGrid::textMatrix(int row, int col) const {
    checkCell(row, col);
    // Gives the text as shown: a number comes back formatted with its column's format.
    return row == 0 ? model_->headers.at(col) : model_->text(row - 1, col);
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    checkCell(row, col);
    // Header texts are redrawn at once through the header signal; body texts wait for repaintSoon.
    if (row == 0) {
        model_->headers[col] = text;
        emit model_->headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    model_->cells.setText(row - 1, col, text);
    repaintSoon();
}

void FlexGrid::setTextUtf8(int row, int col, QByteArrayView utf8) {
    // The header keeps only strings, so its bytes are decoded; body bytes go straight into the
    // cells.
    if (row == 0) {
        setTextMatrix(row, col, QString::fromUtf8(utf8));
        return;
    }
    checkCell(row, col);
    model_->cells.setText(row - 1, col, utf8);
    repaintSoon();
}

void FlexGrid::setNumber(int row, int col, double value) {
    checkCell(row, col);
    // The header holds text only, so a number there is stored already formatted.
    if (row == 0) {
        setTextMatrix(0, col, journals::formatValue(value, colFormat(col)));
        return;
    }
    model_->cells.setNumber(row - 1, col, value);
    repaintSoon();
}

void FlexGrid::clearCell(int row, int col) { setTextMatrix(row, col, QString()); }

void FlexGrid::clearRows(int fromRow) {
    // The start is held at row 1, so the header is never cleared; clearRows(0) acts like
    // clearRows(1).
    model_->cells.clearRows(std::max(1, fromRow) - 1);
    repaintSoon();
}

// Leaves the header and one cleared body row.
void FlexGrid::cutToOneRow() {
    setRows(2);
    clearRows(1);
}

void FlexGrid::setClosingRow(int row, QPalette::ColorRole back, const QString& label) {
    // Without columns the range would end at column -1 and the cell check would raise.
    if (cols() == 0) return;
    setBackColor(row, 0, row, cols() - 1, palette().color(back));
    setTextMatrix(row, 0, label);
}

bool FlexGrid::isNumber(int row, int col) const {
    checkCell(row, col);
    // The header and empty cells are never numbers.
    return row > 0 && !model_->cells.isEmpty(row - 1, col) && model_->cells.isNumber(row - 1, col);
}

double FlexGrid::number(int row, int col) const {
    checkCell(row, col);
    return row > 0 ? model_->cells.number(row - 1, col) : 0.0;
}

// Unlike the setters it does not raise: the model calls it for each painted cell, and an unknown
// column reads as Text.
CellFormat FlexGrid::colFormat(int col) const { return col >= 0 && col < formats_.size() ? formats_.at(col) : CellFormat::Text; }

void FlexGrid::setColFormat(int col, CellFormat format) {
    checkCol(col);
    formats_[col] = format;
    repaintSoon();
}

// The width shown, in twips; after fitColumnsToText it can exceed the width set by setColWidth.
int FlexGrid::colWidth(int col) const {
    checkCol(col);
    return widths_.at(col);
}

void FlexGrid::setColWidth(int col, int widthTwips) {
    checkCol(col);
    // The design width is the least width that fitColumnsToText will ever show.
    designWidths_[col] = widthTwips;
    showWidth(col, widthTwips);
}

void FlexGrid::showWidth(int col, int widthTwips) {
    widths_[col] = widthTwips;
    // Does not check the column; callers do. A negative width shows as 0 pixels.
    setColumnWidth(col, std::max(0, twips::toPixelsX(widthTwips)));
}

void FlexGrid::fitColumnsToText(int lastCol) { fitColumnsToText(0, lastCol); }

void FlexGrid::fitColumnsToText(int firstCol, int lastCol) {
    constexpr int kSample = 200;
    const QFontMetrics body(font());
    QFont boldFont = horizontalHeader()->font();
    boldFont.setBold(true);
    // A negative lastCol means up to the last column. Columns with a design width of 0 or less
    // stay as they are.
    const int last = lastCol < 0 ? cols() - 1 : std::min(lastCol, cols() - 1);
    for (int c = std::max(0, firstCol); c <= last; ++c) {
        const int design = designWidths_.at(c);
        if (design <= 0) continue;
        const QFontMetrics header(headerBold(c) ? boldFont : horizontalHeader()->font());
        // Measures the header and at most the first 200 and last 200 body rows: with 1000 rows it
        // reads rows 1–200 and 800–999, with 300 rows every row.
        int pixels = header.horizontalAdvance(textMatrix(0, c)) + 16;
        const auto measure = [&](int r) { pixels = std::max(pixels, body.horizontalAdvance(textMatrix(r, c)) + 12); };
        for (int r = 1; r < rows() && r <= kSample; ++r) measure(r);
        for (int r = std::max(kSample + 1, rows() - kSample); r < rows(); ++r) measure(r);
        // The column only widens: when the text fits in the design width, that width is shown.
        showWidth(c, pixels > twips::toPixelsX(design) ? twips::fromPixelsX(pixels) : design);
    }
}

Qt::Alignment FlexGrid::colAlignment(int col) const {
    return col >= 0 && col < alignments_.size() ? alignments_.at(col) : Qt::Alignment(Qt::AlignLeft);
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment) {
    checkCol(col);
    // Only the horizontal bits are kept; the model adds the vertical part.
    alignments_[col] = alignment & Qt::AlignHorizontal_Mask;
    repaintSoon();
}

bool FlexGrid::headerBold(int col) const {
    checkCol(col);
    return model_->boldHeaders.contains(col);
}

void FlexGrid::setHeaderBold(int col, bool bold) {
    checkCol(col);
    if (bold) model_->boldHeaders.insert(col);
    else model_->boldHeaders.remove(col);
    // Tells the header to fetch its font again.
    emit model_->headerDataChanged(Qt::Horizontal, col, col);
}

void FlexGrid::applyWidths() {
    for (int c = 0; c < widths_.size(); ++c) setColumnWidth(c, std::max(0, twips::toPixelsX(widths_.at(c))));
}

namespace {
void colourRange(FlexGrid* grid, QHash<quint64, QColor>& map, int row1, int col1, int row2, int col2, const QColor& color) {
    // The corners may come in any order. An invalid colour removes the entry, so the cell returns
    // to the palette colour.
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c) {
            const quint64 key = FlexGridModel::key(r, c);
            if (color.isValid()) map.insert(key, color);
            else map.remove(key);
        }
}
}  // namespace

void FlexGrid::setBackColor(int row1, int col1, int row2, int col2, const QColor& color) {
    // Both corners are checked, so the whole rectangle lies inside the grid.
    checkCell(row1, col1);
    checkCell(row2, col2);
    colourRange(this, model_->back, row1, col1, row2, col2, color);
    repaintSoon();
}

void FlexGrid::setForeColor(int row1, int col1, int row2, int col2, const QColor& color) {
    checkCell(row1, col1);
    checkCell(row2, col2);
    colourRange(this, model_->fore, row1, col1, row2, col2, color);
    repaintSoon();
}

// An invalid colour means none was set for that cell.
QColor FlexGrid::cellBackColor(int row, int col) const {
    checkCell(row, col);
    return model_->back.value(FlexGridModel::key(row, col));
}

QColor FlexGrid::cellForeColor(int row, int col) const {
    checkCell(row, col);
    return model_->fore.value(FlexGridModel::key(row, col));
}

void FlexGrid::paintRow(int row, QPalette::ColorRole fore, QPalette::ColorRole back) {
    if (cols() == 0) return;
    // The palette colours are taken now and stored per cell, so a later palette change does not
    // recolour the row.
    setForeColor(row, 0, row, cols() - 1, palette().color(fore));
    setBackColor(row, 0, row, cols() - 1, palette().color(back));
}

int FlexGrid::row() const {
    const QModelIndex current = currentIndex();
    // With no current cell the header row counts as current and 0 is returned.
    return current.isValid() ? current.row() + 1 : 0;
}

void FlexGrid::setRow(int row) {
    if (row < 0 || row >= rows()) throw AppError(30009, QStringLiteral("Invalid Row value"));
    // Row 0 or a grid without columns leaves no current cell. Otherwise the current column is
    // kept, held within the columns.
    if (row == 0 || cols() == 0) {
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentIndex(model_->index(row - 1, std::clamp(col(), 0, cols() - 1)));
}

int FlexGrid::col() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

void FlexGrid::setCol(int col) {
    checkCol(col);
    const int r = row();
    // With the header row current nothing moves, and the column is not remembered.
    if (r > 0) setCurrentIndex(model_->index(r - 1, col));
}

int FlexGrid::topRow() const { return verticalScrollBar()->value() + 1; }

void FlexGrid::setTopRow(int row) {
    // Rows 1 to rows() - 1 are accepted; a grid with the header only still accepts 1.
    if (row < 1 || row >= std::max(2, rows())) throw AppError(30009, QStringLiteral("Invalid Row value"));
    // The scroll range follows the rows only at the next layout: bring it up to date.
    if (verticalScrollBar()->maximum() < row - 1) updateGeometries();
    verticalScrollBar()->setValue(row - 1);
}

void FlexGrid::showEnd() {
    // The scroll bar keeps its value within its range, so the last row ends as low as scrolling
    // allows.
    if (rows() > 1) setTopRow(rows() - 1);
}

int FlexGrid::visibleRows() const {
    const int height = viewport()->height();
    const int step = verticalHeader()->defaultSectionSize();
    // Counts whole default-height rows only: a viewport of 100 pixels with 16-pixel rows gives 6.
    return step > 0 ? std::max(0, height / step) : 0;
}

bool FlexGrid::rowIsVisible(int row) const {
    // The header is always shown; a body row counts only when it fits whole in the viewport.
    if (row == 0) return true;
    if (row < 0 || row >= rows()) return false;
    const int y = rowViewportPosition(row - 1);
    return y >= 0 && y + QTableView::rowHeight(row - 1) <= viewport()->height();
}

void FlexGrid::bringIntoView(int row) {
    if (row < 1 || row >= rows()) return;
    const int top = topRow();
    if (row < top) {
        setTopRow(row);
        return;
    }
    // Scrolls down just far enough for the row to be the last one shown: top 10 with 6 visible
    // rows shows 10–15, and row 20 makes 15 the top.
    const int v = std::max(1, visibleRows());
    if (top + v - 1 < row) setTopRow(row - v + 1);
}

int FlexGrid::rowHeight(int row) const {
    // Row 0 is the header, so its height is the header's.
    if (row == 0) return twips::fromPixelsY(horizontalHeader()->height());
    return twips::fromPixelsY(QTableView::rowHeight(row - 1));
}

void FlexGrid::setRowHeight(int row, int heightTwips) {
    if (row < 0 || row >= rows()) throw AppError(30009, QStringLiteral("Invalid Row value"));
    // At least one pixel; the header row takes a fixed height.
    const int pixels = std::max(1, twips::toPixelsY(heightTwips));
    if (row == 0) horizontalHeader()->setFixedHeight(pixels);
    else QTableView::setRowHeight(row - 1, pixels);
}

void FlexGrid::moveHighlight(int oldRow, int newRow) {
    // The old row goes back to plain text colours and the new one takes the highlight and is
    // scrolled into view. setChosenRow gets the body row, or -1 when no body row is chosen.
    if (oldRow > 0 && oldRow < rows()) paintRow(oldRow, QPalette::Text, QPalette::Base);
    const bool chosen = newRow > 0 && newRow < rows();
    if (chosen) {
        paintRow(newRow, QPalette::HighlightedText, QPalette::Highlight);
        bringIntoView(newRow);
    }
    setChosenRow(chosen ? newRow - 1 : -1);
}

int FlexGrid::rowAtPoint(const QPoint& viewportPoint) const {
    const int r = rowAt(viewportPoint.y());
    // The header area and any point below the last row give 0.
    return r < 0 ? 0 : r + 1;
}

// A fill writes a row between two turns of the event loop: the grid is
// redrawn a few times a second while it fills, not once per row.
void FlexGrid::repaintSoon() {
    // A running timer is not restarted, so a steady stream of edits still redraws within 100 ms of
    // the first one.
    if (!repaintTimer_.isActive()) repaintTimer_.start();
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    // pressed_ makes the release signal a click only when the press also fell on this grid.
    // mouseDown is sent for every button, with row 0 outside the body rows.
    pressed_ = true;
    const int r = rowAtPoint(event->position().toPoint());
    if (event->button() == Qt::LeftButton && r > 0) {
        const int c = columnAt(event->position().toPoint().x());
        if (c >= 0) setCurrentIndex(model_->index(r - 1, c));
    }
    emit mouseDown(event->button(), r);
    event->accept();
}

// Taking the focus leaves the current cell where it is: with the header row
// current, Qt's view would make the first data row current, and a dialog
// would take that row as the operator's choice (the recharge dialog then
// sold its first tariff on Enter). The arrow keys still start at row 1.
void FlexGrid::focusInEvent(QFocusEvent* event) {
    if (!currentIndex().isValid()) setCurrentIndex(QModelIndex());
    QTableView::focusInEvent(event);
    tellEntry(event);
}

// The event is accepted and not passed on, so the table view's own release handling does not run.
void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton) emit clickedCell();
    pressed_ = false;
    event->accept();
}

void FlexGrid::currentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
    // rowColChange is sent only when the current cell really moves.
    if (current.row() != previous.row() || current.column() != previous.column()) emit rowColChange();
}
