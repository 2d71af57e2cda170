/*
 * Computes which five-minute cells a session's bar covers and paints the session chart from the
 * stored rows. chartBar turns a session's start and end instants into the first and last cell
 * columns that a Row stores. appendRow only stores a row, so updateLayout must run after filling:
 * it sizes the date column from the rows' days and sets the scroll ranges from left_ and width_,
 * which paintEvent then reads. paintEvent draws only the rows near the scrolled viewport, then one
 * date label per day's run of rows, then the header over them.
 */
#include "journals/session_chart.h"

#include "core/clock.h"
#include "journals/cell_formats.h"
#include "core/twips.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace journals {

namespace {
// The smallest whole number not below a / b (b > 0).
qint64 ceilDiv(qint64 a, qint64 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
}  // namespace

// Example: Graph Start Time 8, session from 8:07 to 8:23 on the same day: s = 420000, e = 1380000;
// firstK = ceil(1.4) - 1 = 1 and lastK = ceil(4.6) = 5, giving columns 3 and 7. A start before the
// origin gives cell 0, and an end before the start still gives one cell, as lastK is never below
// firstK.
std::optional<BarSpan> chartBar(double start, double end, int startHour, int hours) {
    // Twelve five-minute cells per hour; with no hours there are no cells and so no bar.
    const int cells = 12 * std::max(0, hours);
    if (cells == 0) return std::nullopt;
    // In whole milliseconds from the graph's origin (the start's day at Graph
    // Start Time): instants a cell boundary apart compare exactly.
    const double origin = std::floor(start) + startHour / 24.0;
    // Instants are in days with the time of day as the fraction, hence the factor 86400000.
    // Rounding matters at boundaries: a start at 8:05 that came out a hair above 300000 ms would
    // fall in cell 1 instead of cell 0.
    const qint64 s = std::llround((start - origin) * 86400000.0);
    const qint64 e = std::llround((end - origin) * 86400000.0);
    constexpr qint64 cell = 5 * 60 * 1000;
    // First cell: the first whose end (k + 1) x cell is not before s.
    const qint64 firstK = std::max<qint64>(0, ceilDiv(s, cell) - 1);
    // A session that starts after the last cell's end has no bar.
    if (firstK > cells - 1) return std::nullopt;
    // Last cell: from the first on, the first whose start k x cell is not before e.
    const qint64 lastK = std::min<qint64>(std::max(firstK, ceilDiv(e, cell)), cells - 1);
    // An end past the last cell, including one on a later day (the origin is the start's day), has
    // been clamped to the last cell.
    return BarSpan{chartCellColumn(static_cast<int>(firstK)), chartCellColumn(static_cast<int>(lastK))};
}

}  // namespace journals

SessionChart::SessionChart(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // One arrow step scrolls by one five-minute cell (60 twips).
    horizontalScrollBar()->setSingleStep(twips::toPixelsX(60));
    updateLayout();
}

void SessionChart::setHours(int startHour, int hours) {
    startHour_ = startHour;
    hours_ = std::max(0, hours);
    // Rows laid out for other hours would point at the wrong columns, so they are dropped.
    rows_.clear();
    updateLayout();
}

void SessionChart::setHeaderText(const QString& text) {
    header_ = text;
    viewport()->update();
}

void SessionChart::clear() {
    rows_.clear();
    // Also frees the storage, which for many sessions can be large.
    rows_.shrink_to_fit();
    updateLayout();
}

// Only stores the row: updateLayout must follow the last append to size the date column and the
// scroll ranges.
void SessionChart::appendRow(const Row& row) { rows_.push_back(row); }

// Never below one pixel, so the divisions by the row height in paintEvent never divide by zero.
int SessionChart::rowHeight() const { return std::max(1, twips::toPixelsY(50)); }
int SessionChart::headerHeight() const { return std::max(1, twips::toPixelsY(240)); }
// at() throws for a column outside 0 .. cols() - 1.
int SessionChart::columnLeft(int col) const { return left_.at(static_cast<size_t>(col)); }
int SessionChart::columnWidth(int col) const { return width_.at(static_cast<size_t>(col)); }

void SessionChart::updateLayout() {
    const int n = cols();
    left_.assign(static_cast<size_t>(n), 0);
    width_.assign(static_cast<size_t>(n), 0);
    const int separator = 1, cell = std::max(1, twips::toPixelsX(60));
    // The design's date column, wider when a day's date needs it in the
    // desktop's face (the label keeps 5 pixels of margin).
    int dateWidth = twips::toPixelsX(1000);
    // Sentinel no day equals, so only a change of day from the previous row costs a text
    // measurement; rows of one day kept together are measured once.
    double measured = -1;
    for (const Row& r : rows_) {
        if (r.day == measured) continue;
        measured = r.day;
        dateWidth = std::max(dateWidth, fontMetrics().horizontalAdvance(journals::shortDate(r.day)) + 6);
    }
    int x = 0;
    for (int c = 0; c < n; ++c) {
        int w = cell;
        // The order of the tests matters: with no hours (n = 2) column 1 is the closing column,
        // though it also fits (c - 1) % 13 == 0. With 2 hours (n = 28): separators 1 and 14, cells
        // 2..13 and 15..26, closing column 27.
        if (c == 0) w = dateWidth;
        else if (c == n - 1) w = std::max(1, twips::toPixelsX(15));
        else if ((c - 1) % 13 == 0) w = separator;
        left_[static_cast<size_t>(c)] = x;
        width_[static_cast<size_t>(c)] = w;
        x += w;
    }
    const int contentWidth = x;
    const int bodyRows = static_cast<int>(rows_.size());
    // With no rows one blank row of header height still shows, as paintEvent draws and rows()
    // counts it.
    const int contentHeight = headerHeight() + (bodyRows == 0 ? headerHeight() : bodyRows * rowHeight());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    // A page scrolls by the body's height below the header, which does not scroll vertically.
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() - headerHeight()));
    verticalScrollBar()->setSingleStep(rowHeight());
    viewport()->update();
}

void SessionChart::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateLayout();
}

void SessionChart::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QColor window = pal.color(QPalette::Base), face = pal.color(QPalette::Button), bar = pal.color(QPalette::Dark);
    const QColor silver(192, 192, 192), text = pal.color(QPalette::Text), lines = pal.color(QPalette::Mid);
    const int dx = horizontalScrollBar()->value(), dy = verticalScrollBar()->value();
    const int n = cols(), headerH = headerHeight(), rowH = rowHeight();
    // cols() is at least 2, so left_ and width_ are never empty here.
    const int totalWidth = left_.back() + width_.back();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Window));

    const auto colRect = [&](int c, int y, int h) { return QRect(left_[static_cast<size_t>(c)] - dx, y, width_[static_cast<size_t>(c)], h); };

    // Rows: visible ones only.
    const int bodyTop = headerH - dy;
    if (rows_.empty()) {
        p.fillRect(QRect(-dx, bodyTop, totalWidth, headerH), window);
    } else {
        // One extra row on each side covers rows only partly shown; e.g. rowH 3, dy 30 and a
        // viewport 300 high give rows 9 to 110, clamped to the rows there are.
        const int firstVisible = std::max(0, (dy) / rowH - 1);
        const int lastVisible = std::min(static_cast<int>(rows_.size()) - 1, (dy + viewport()->height()) / rowH + 1);
        for (int i = firstVisible; i <= lastVisible; ++i) {
            const Row& r = rows_[static_cast<size_t>(i)];
            const int y = bodyTop + i * rowH;
            p.fillRect(QRect(-dx, y, totalWidth, rowH), r.windowShade ? window : face);
            // Hour separators and the closing column are silver in every row, over the day shade.
            for (int h = 0; h < hours_; ++h) p.fillRect(colRect(13 * h + 1, y, rowH), silver);
            p.fillRect(colRect(n - 1, y, rowH), silver);
            if (r.firstCol >= 0) {
                // The bar runs from the left edge of its first column to the right edge of its
                // last, so it covers whole cells.
                const int x1 = left_[static_cast<size_t>(r.firstCol)], x2 = left_[static_cast<size_t>(r.lastCol)] + width_[static_cast<size_t>(r.lastCol)];
                p.fillRect(QRect(x1 - dx, y, x2 - x1, rowH), bar);
            }
        }
        // Dates: one label over the rows of each day.
        int i = firstVisible;
        // Each visible row's day is widened to its whole run of rows, beyond the visible ones too,
        // so the label and the dividing lines belong to the whole block; i then jumps past it.
        while (i <= lastVisible) {
            int from = i, to = i;
            const double day = rows_[static_cast<size_t>(i)].day;
            while (from > 0 && rows_[static_cast<size_t>(from - 1)].day == day) --from;
            while (to + 1 < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(to + 1)].day == day) ++to;
            const QRect block(left_[0] - dx, bodyTop + from * rowH, width_[0], (to - from + 1) * rowH);
            p.setPen(lines);
            p.drawLine(block.left(), block.bottom(), block.right(), block.bottom());
            p.drawLine(block.right(), block.top(), block.right(), block.bottom());
            p.setPen(text);
            // The date is centred in the part of the block below the header, so a long day keeps
            // its date in view while scrolling.
            const QRect shown = block.intersected(QRect(block.left(), headerH, block.width(), viewport()->height()));
            p.drawText(shown.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, journals::shortDate(day));
            i = to + 1;
        }
    }

    // The header row stays on top.
    p.fillRect(QRect(0, 0, viewport()->width(), headerH), face);
    p.setPen(text);
    const QRect dateHeader = colRect(0, 0, headerH);
    // The date header scrolls sideways with dx, while the header's background covers the whole
    // viewport width.
    p.drawText(dateHeader.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, header_);
    for (int h = 0; h < hours_; ++h) {
        p.fillRect(colRect(13 * h + 1, 0, headerH), silver);
        // Each hour's label spans its twelve cells, columns 13h + 2 to 13h + 13, leaving out the
        // separator.
        const int x1 = left_[static_cast<size_t>(13 * h + 2)], x2 = left_[static_cast<size_t>(13 * h + 13)] + width_[static_cast<size_t>(13 * h + 13)];
        const QRect label(x1 - dx, 0, x2 - x1, headerH);
        // Two digits with a leading zero: start hour 8 and h = 1 give " 09:00".
        p.drawText(label, Qt::AlignCenter, QStringLiteral(" %1:00").arg(startHour_ + h, 2, 10, QLatin1Char('0')));
    }
    p.fillRect(colRect(n - 1, 0, headerH), silver);
    p.setPen(lines);
    p.drawLine(0, headerH - 1, viewport()->width(), headerH - 1);
}
