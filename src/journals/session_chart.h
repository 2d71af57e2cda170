#pragma once
// The session chart: one thin row per session on an hour axis from "Graph
// Start Time" to "Graph Stop Time", the time the session ran painted as a
// bar across five-minute cells. Laid out as a grid of 13 x H + 2 columns
// (the date, then per hour a one-pixel separator and twelve five-minute
// cells of 60 twips, then a closing column of 15 twips), with one header row
// whose hour labels span their twelve cells and whose dates span every row
// of their day. Drawn with QPainter from one small record per row, visible
// rows only, so a million sessions scroll as quickly as ten.

#include <QAbstractScrollArea>
#include <optional>
#include <vector>

namespace journals {

// The columns of the bar of a session from `start` to `end` (instants) on
// the chart of `hours` hours from `startHour`: the first cell is the first
// five-minute cell whose end is not before the start; the last is, from it
// on, the first cell whose start is not before the end. A session that ends
// after the last cell's start is drawn to the last cell; one that starts
// after the last cell's end has no bar.
struct BarSpan {
    int first = 0;
    int last = 0;
};
std::optional<BarSpan> chartBar(double start, double end, int startHour, int hours);
// Column of the five-minute cell k (0 .. 12 x hours - 1).
inline int chartCellColumn(int k) { return 13 * (k / 12) + k % 12 + 2; }

}  // namespace journals

class SessionChart : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Row {
        double day = 0;         // the session's calendar day (midnight)
        bool windowShade = true;  // day shade: the window colour, else the button face
        qint16 firstCol = -1, lastCol = -1;  // the bar's columns; -1: no bar
    };

    explicit SessionChart(QWidget* parent = nullptr);

    // Lays the chart out for the hours (negative counts as none); no rows.
    void setHours(int startHour, int hours);
    int hours() const { return hours_; }
    int startHour() const { return startHour_; }
    int cols() const { return 13 * hours_ + 2; }
    QString headerText() const { return header_; }
    void setHeaderText(const QString& text);

    // The header row and one blank row in the window colour.
    void clear();
    void reserve(size_t rows) { rows_.reserve(rows); }
    void appendRow(const Row& row);
    const std::vector<Row>& rowsData() const { return rows_; }
    // Rows including the header row, as a grid counts them.
    int rows() const { return static_cast<int>(std::max<size_t>(1, rows_.size())) + 1; }

    int columnLeft(int col) const;   // pixels from the chart's left edge
    int columnWidth(int col) const;  // pixels
    int rowHeight() const;           // pixels of a session row
    int headerHeight() const;

    // Scroll ranges after rows were added.
    void updateLayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:

    int startHour_ = 0, hours_ = 24;
    QString header_;
    std::vector<Row> rows_;
    std::vector<int> left_, width_;
};
