#include "journals/printing.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/event_pump.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "journals/busy_pointer.h"
#include "journals/cell_formats.h"
#include "journals/exports.h"
#include "journals/flex_grid.h"
#include "core/twips.h"
#include "platform/default_printer.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
bool printingNow = false;
constexpr double kTwipsPerCm = 567.0;

int cmX(double cm) { return twips::toPixelsX(cm * kTwipsPerCm); }
int cmY(double cm) { return twips::toPixelsY(cm * kTwipsPerCm); }

// The layout's logo: a small screen, 32 x 32 pixels.
QPixmap logo() {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) return icon.pixmap(32, 32);
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 90, 160));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 4, 28, 20, 3, 3);
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(5, 7, 22, 14);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(12, 25, 8, 3);
    return picture;
}

// The printer's paper as a paint device of its own, drawn on by the
// printer's paint engine. A widget rendered onto a printer is painted into a
// pixmap first: the page reaches the paper as a picture, without text that a
// PDF reader can search or copy, many times the size. Onto any other device
// it is drawn as it is painted, its texts as text. (A page recorded as a
// QPicture and played on the printer keeps its texts too, but the playback
// lays each text out again from its top: Thai texts came out smaller and
// lower than the rest, titles cut at the bottom.)
class PrinterPaper : public QPaintDevice {
public:
    explicit PrinterPaper(QPrinter& printer) : printer_(printer) {}
    ~PrinterPaper() override = default;
    QPaintEngine* paintEngine() const override { return printer_.paintEngine(); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return printer_.width();
        case PdmHeight: return printer_.height();
        case PdmWidthMM: return printer_.widthMM();
        case PdmHeightMM: return printer_.heightMM();
        case PdmNumColors: return printer_.colorCount();
        case PdmDepth: return printer_.depth();
        case PdmDpiX: return printer_.logicalDpiX();
        case PdmDpiY: return printer_.logicalDpiY();
        case PdmPhysicalDpiX: return printer_.physicalDpiX();
        case PdmPhysicalDpiY: return printer_.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QPrinter& printer_;
};

// A printed cell's text in lines: each line end (CR LF, LF or CR, as
// Windows, Unix and old Mac texts end their lines, web page titles often
// hold them; and Unicode's line and paragraph separators) breaks the line,
// and the text wraps in lines of the column's width, between words where it
// can and anywhere in a word longer than a line (an address has no blanks).
// The row's height is measured and the cell drawn by this one layout, so
// that a row is as tall as the lines drawn in it.
class CellLines {
public:
    CellLines(const QString& text, const QFont& font, qreal width, Qt::Alignment alignment = Qt::AlignLeft)
        : layout_(withLineBreaks(text), font) {
        QTextOption option(alignment & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        layout_.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout_.endLayout();
    }
    static bool hasLineEnd(const QString& text) {
        return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar::LineSeparator) ||
               text.contains(QChar::ParagraphSeparator);
    }
    // The width of the text's widest line (the text on one line when it has no line end).
    static int width(const QString& text, const QFontMetricsF& metrics) {
        qreal widest = 0;
        for (const QString& line : withLineBreaks(text).split(QChar::LineSeparator))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return static_cast<int>(std::ceil(widest));
    }
    int height() const { return static_cast<int>(std::ceil(layout_.boundingRect().height())); }
    int lineCount() const { return layout_.lineCount(); }
    // The lines from the first that end within that height.
    int linesWithin(qreal height) const {
        int n = 0;
        while (n < lineCount() && layout_.lineAt(n).rect().bottom() <= height) ++n;
        return n;
    }
    // Where the line of that number begins (the text's foot past the last).
    qreal top(int line) const { return line < lineCount() ? layout_.lineAt(line).y() : layout_.boundingRect().height(); }
    void draw(QPainter* painter, const QPointF& at) const { layout_.draw(painter, at); }
    // Only the first `lines` lines: the others are not drawn at all.
    void draw(QPainter* painter, const QPointF& at, int lines) const {
        for (int i = 0; i < lines; ++i) layout_.lineAt(i).draw(painter, at);
    }

private:
    static QString withLineBreaks(QString text) {
        if (!hasLineEnd(text)) return text;
        text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        text.replace(u'\r', QChar::LineSeparator);
        text.replace(u'\n', QChar::LineSeparator);
        text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
        return text;
    }
    QTextLayout layout_;
};

// Whether a printed cell's text is drawn in lines (CellLines) rather than as
// on screen: it holds a line end, or it is wider than its column (`wider`,
// asked only then), which wraps.
template <class Wider>
bool drawnInLines(const QString& text, bool wraps, Wider&& wider) {
    return !text.isEmpty() && (CellLines::hasLineEnd(text) || (wraps && wider()));
}

// The room for a cell's text: the cell less the style's margins on each side.
int textMargin(const QWidget* view) { return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1; }
// What a cell takes beside its text: the grid line and the margins.
int cellPadding(const QTableView* view) { return (view->showGrid() ? 1 : 0) + 2 * textMargin(view); }
// The room for the texts of a column of that width.
int textWidth(const QTableView* view, int columnWidth) { return columnWidth - cellPadding(view); }

// The cells of the page's grid: a text with line ends, or longer than its
// column where the column is narrowed to the page, is drawn in lines within
// it. Every other cell is drawn as on screen.
class WrappingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QVector<bool> wraps;  // by column of the page's grid

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* view = opt.widget;
        const int margin = view ? textMargin(view) : 3;
        const int width = opt.rect.width() - 2 * margin;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (width <= 0 || !drawnInLines(text, wraps.value(index.column()), [&] {
                return QFontMetrics(opt.font).horizontalAdvance(text) > width;
            })) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        opt.text.clear();
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
        const CellLines lines(text, opt.font, width, opt.displayAlignment);
        const QPointF at(opt.rect.left() + margin, opt.rect.top());
        painter->save();
        painter->setClipRect(opt.rect);
        painter->setPen(opt.palette.color(QPalette::Text));
        if (lines.height() <= opt.rect.height()) {
            lines.draw(painter, at);
        } else {
            // Only a row taller than a page is cut (its height is a page's):
            // its whole lines that leave room for a last note of how many
            // are not printed. The rest is drawn nowhere, so that a PDF's
            // text holds what the paper shows and no more.
            const auto note = [&](int count) {
                return CellLines(modFunctions::funLoadResString(11046, QString::number(count)), opt.font, width,
                                 opt.displayAlignment);
            };
            const int shown = lines.linesWithin(opt.rect.height() - note(lines.lineCount()).height());
            lines.draw(painter, at, shown);
            note(lines.lineCount() - shown).draw(painter, at + QPointF(0, lines.top(shown)));
        }
        painter->restore();
    }
};

// A quick upper estimate of a text's width, so that only the texts that may
// be wider than their column are measured and laid out: a text in Latin
// letters is as wide as its characters' advances one by one at most (kept
// per character; kerning and ligatures only narrow it); any other (Thai, with
// marks that shaping places) is measured, a short one once (a type, a name,
// a state), and so is one with a control character (a tab goes to the next
// tab stop, far wider than its own advance).
class TextWidthEstimate {
public:
    explicit TextWidthEstimate(const QFontMetrics& metrics) : metrics_(metrics), metricsF_(metrics) {
        advances_.fill(-1.0, kLatin);
    }
    // The text's width when it is wider than `room`, none when it fits:
    // estimated, and measured (once) only where the estimate is wider.
    std::optional<int> wider(const QString& text, int room) {
        qreal width = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u >= kLatin || u < u' ') return beyond(measured(text), room);
            qreal& advance = advances_[u];
            if (advance < 0) advance = metricsF_.horizontalAdvance(ch);
            width += advance;
        }
        if (static_cast<int>(std::ceil(width)) + 1 <= room) return std::nullopt;
        return beyond(metrics_.horizontalAdvance(text), room);
    }

private:
    static constexpr char16_t kLatin = 0x250;  // up to Latin Extended-B
    static std::optional<int> beyond(int width, int room) {
        return width > room ? std::optional<int>(width) : std::nullopt;
    }
    int measured(const QString& text) {
        if (CellLines::hasLineEnd(text)) return CellLines::width(text, metricsF_);  // its widest line
        if (text.size() > 32) return metrics_.horizontalAdvance(text);
        if (known_.size() > 4096) known_.clear();
        const auto found = known_.constFind(text);
        return found != known_.constEnd() ? *found : *known_.insert(text, metrics_.horizontalAdvance(text));
    }

    QFontMetrics metrics_;
    QFontMetricsF metricsF_;
    QVector<qreal> advances_;
    QHash<QString, int> known_;
};

// The print widths of the grid's columns in pixels: the width on screen,
// widened to the widest text of the column's body in every row (numbers show
// in their column's format, as wide on every row: the screen measures them).
// `padding`: what a cell takes beside its text. Hidden columns stay 0.
// `lineEnds` gets the grid's rows (1 for the first below the header) that
// hold a text with a line end (drawn in lines).
QVector<int> textWidths(const FlexGrid* grid, TextWidthEstimate& estimate, int padding, QVector<bool>& lineEnds) {
    QVector<int> widths;
    lineEnds.fill(false, grid->rows());
    for (int c = 0; c < grid->cols(); ++c) widths << std::max(0, twips::toPixelsX(grid->colWidth(c)));
    const GridCells& cells = grid->cells();
    EventPump pump;
    // The cells hold the rows below the header: cell row r is the grid's row r + 1.
    for (int r = 0; r < cells.rows(); ++r) {
        for (int c = 0; c < cells.columns(); ++c) {
            if (widths.at(c) <= 0 || cells.isNumber(r, c) || cells.isEmpty(r, c)) continue;
            const QString text = cells.text(r, c);
            if (const auto width = estimate.wider(text, widths.at(c) - padding)) widths[c] = *width + padding;
            if (CellLines::hasLineEnd(text)) lineEnds[r + 1] = true;
        }
        pump.step();
    }
    return widths;
}

struct Flag {
    bool& flag;
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
};
}  // namespace

frmStatsPrint::frmStatsPrint() : QWidget(nullptr, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmStatsPrint"));
    setAttribute(Qt::WA_DontShowOnScreen);
    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(255, 255, 255));
    white.setColor(QPalette::Base, QColor(255, 255, 255));
    setPalette(white);
    setAutoFillBackground(true);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(logo());
    imgLogo->resize(twips::toPixelsX(480), twips::toPixelsY(480));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    titleFont.setPointSizeF(18);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblDtePage = new QLabel(this);
    lblDtePage->setObjectName(QStringLiteral("lblDtePage"));
    lblDtePage->setAlignment(Qt::AlignRight | Qt::AlignTop);
    fxgContent = new FlexGrid(this);
    fxgContent->setObjectName(QStringLiteral("fxgContent"));
    QFont gridFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    gridFont.setPointSizeF(8.25);
    fxgContent->setFont(gridFont);
    fxgContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fxgContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fxgContent->setFrameShape(QFrame::Box);
    fxgContent->setItemDelegate(new WrappingDelegate(fxgContent));
}

int frmStatsPrint::layOut(const QSizeF& paper, double m, double scale) {
    resize(cmX(paper.width()), cmY(paper.height()));
    const int logoWidth = imgLogo->width();
    const int contentWidth = cmX(paper.width() - 2 * m);
    imgLogo->move(cmX(m), cmY(m));
    lblTitle->setGeometry(cmX(m) + logoWidth, cmY(m), contentWidth - logoWidth, cmY(0.77));
    lblDtePage->setGeometry(cmX(m), cmY(m), contentWidth, cmY(0.45));
    const int contentHeight = cmY(paper.height() - (m + 1) - m);
    fxgContent->setGeometry(cmX(m), cmY(m + 1), static_cast<int>(contentWidth / scale), static_cast<int>(contentHeight / scale));
    show();  // laid out, never on screen

    // Rows a page holds: the first of 50 rows the page-sized grid does not
    // show, less two (a grid scaled down shows as many more).
    const int tried = static_cast<int>(std::ceil(50 / scale));
    fxgContent->setCols(std::max(1, fxgContent->cols()));
    fxgContent->setRows(tried);
    int v = tried;
    for (int r = 1; r < tried; ++r)
        if (!fxgContent->rowIsVisible(r)) {
            v = r;
            break;
        }
    return v - 2;
}

namespace journals {
bool printing() { return printingNow; }

int printRowsPerPage(const QSizeF& paperCm, double margin, double scale) {
    frmStatsPrint page;
    return page.layOut(paperCm, margin, scale);
}

QSizeF printPageCm(bool letter) { return letter ? QSizeF(27.94, 21.59) : QSizeF(29.7, 21.0); }

namespace {
// Every band begins with column 0 (the date) unless it takes more than half a page.
bool repeatsFirst(const QVector<int>& widths, int room) {
    return !widths.isEmpty() && widths.first() > 0 && 2 * static_cast<qint64>(widths.first()) <= room;
}

// Shown columns in groups that no break parts: a column and those bound to it.
QList<QList<int>> columnGroups(const QVector<int>& widths, const QVector<bool>& withPrevious) {
    QList<QList<int>> groups;
    for (int c = 0; c < widths.size(); ++c) {
        if (widths.at(c) <= 0) continue;
        if (!groups.isEmpty() && withPrevious.value(c)) groups.last() << c;
        else groups << QList<int>{c};
    }
    return groups;
}

qint64 shownWidth(const QVector<int>& widths) {
    qint64 total = 0;
    for (int w : widths) total += std::max(0, w);
    return total;
}

// The shown columns are at most 15 % wider than the room.
bool fitsScaled(const QVector<int>& widths, int room) { return shownWidth(widths) * 100 <= static_cast<qint64>(room) * 115; }

// The width w that the shown columns fill the room with when every column
// wider than w is narrowed to w (0 when the columns are more than the room
// has pixels).
int sharedWidth(const QVector<int>& widths, int room) {
    QVector<int> shown;
    for (int w : widths)
        if (w > 0) shown << w;
    std::sort(shown.begin(), shown.end());
    qint64 left = room;
    for (int i = 0; i < shown.size(); ++i) {
        const qint64 rest = shown.size() - i;  // this column and the wider ones
        if (shown.at(i) * rest > left) return static_cast<int>(left / rest);
        left -= shown.at(i);
    }
    return shown.isEmpty() ? room : shown.last();
}
}  // namespace

QVector<int> printWidths(const QVector<int>& widths, int room, const QVector<bool>& withPrevious) {
    // A grid at most a little wider than the page is scaled down whole (printScale).
    if (room <= 0 || fitsScaled(widths, room)) return widths;

    // One band where the long columns can share what the others leave: the
    // widest are narrowed to one width, the most that keeps the grid within
    // the page, as long as that keeps a quarter of the page.
    const int cap = sharedWidth(widths, room);
    if (4 * static_cast<qint64>(cap) >= room) {
        QVector<int> printed = widths;
        for (int& w : printed) w = std::min(w, cap);
        return printed;
    }

    // Else in bands, laid out as printBands lays them out: a column (with a
    // share bound to it) that no band holds is narrowed to the room left in
    // the band it comes to, when that is half the page or more, else to a
    // band of its own beside the first column.
    QVector<int> printed = widths;
    const bool repeat = repeatsFirst(widths, room);
    const int fresh = repeat ? room - widths.first() : room;
    int used = 0, own = 0;
    for (const QList<int>& group : columnGroups(widths, withPrevious)) {
        int width = 0, widest = group.first();
        for (int c : group) {
            width += printed.at(c);
            if (printed.at(c) > printed.at(widest)) widest = c;
        }
        if (width > fresh) {
            const int left = room - used;
            const int target = own > 0 && 2 * left >= room ? left : fresh;
            printed[widest] = std::max(1, printed.at(widest) - (width - target));
            width = target;
        }
        if (own > 0 && used + width > room) {
            used = repeat ? widths.first() : 0;
            own = 0;
        }
        used += width;
        own += static_cast<int>(group.size());
    }
    return printed;
}

double printScale(const QVector<int>& widths, int room) {
    const qint64 total = shownWidth(widths);
    if (room <= 0 || total <= room || !fitsScaled(widths, room)) return 1.0;
    return static_cast<double>(room) / static_cast<double>(total);
}

QVector<int> printPageStarts(int rows, int room, const std::function<int(int)>& rowHeight) {
    QVector<int> starts;
    int used = 0;
    for (int r = 1; r < rows; ++r) {
        const int height = rowHeight(r);
        if (starts.isEmpty() || used + height > room) {
            starts << r;
            used = 0;
        }
        used += height;
    }
    return starts;
}

QList<QList<int>> printBands(const QVector<int>& widths, int room, const QVector<bool>& withPrevious) {
    const QList<QList<int>> groups = columnGroups(widths, withPrevious);
    QList<QList<int>> bands;
    const bool repeatFirst = repeatsFirst(widths, room);
    QList<int> band;
    int used = 0, own = 0;
    const auto startBand = [&] {
        band.clear();
        used = own = 0;
        if (repeatFirst && !bands.isEmpty()) {
            band << 0;
            used = widths.first();
        }
    };
    startBand();
    for (const QList<int>& group : groups) {
        int width = 0;
        for (int c : group) width += widths.at(c);
        if (own > 0 && used + width > room) {
            bands << band;
            startBand();
        }
        band << group;
        used += width;
        own += static_cast<int>(group.size());
    }
    if (own > 0) bands << band;
    if (bands.isEmpty()) bands << QList<int>{0};  // nothing shown: one page of the first column
    return bands;
}
}  // namespace journals

namespace modStats {

void subStatsPrint(FlexGrid* grid, const QString& title) {
    if (strDefaultPrinterName.isEmpty() || printingNow || journals::exporting()) return;
    guardRaise(QStringLiteral("modStats.subStatsPrintError"), [&] {
        if (!grid) throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
        Flag busy(printingNow);
        BusyPointer pointer({grid}, Qt::WaitCursor);
        std::unique_ptr<QPrinter> printer = printerlayer::openDefaultPrinter();
        if (!printer) throw AppError(482, QStringLiteral("Printer error"));

        frmStatsPrint page;
        const bool letter = printer->pageLayout().pageSize().id() == QPageSize::Letter;
        const QSizeF paperCm = journals::printPageCm(letter);
        int R = page.layOut(paperCm, conConstRecord.srvPrintMargin);
        if (R < 1) throw AppError(380, QStringLiteral("Invalid property value: the print margin leaves no room for the grid"));
        FlexGrid* content = page.fxgContent;

        const QDateTime now = appclock::now();
        const QString stamp = QLocale().toString(now.date(), QLocale::ShortFormat) + u' ' + journals::longTime(now.time());
        // The columns as the page's grid shows them, none wider than the page.
        // A share ("%") is never parted from the value before it.
        const QString share = modFunctions::funLoadResString(10386);
        const int room = content->viewport()->width();
        const QFont font = content->font();
        const QFontMetrics metrics(font);
        // Each column as wide as on screen, or as its widest text in the
        // page's font where that is wider: the screen measures the first and
        // last rows only, and a long text between them would lose its end.
        TextWidthEstimate estimate(metrics);
        QVector<bool> lineEnds;  // by source row
        const QVector<int> widths = textWidths(grid, estimate, cellPadding(content), lineEnds);
        QVector<bool> withPrevious;
        for (int c = 0; c < grid->cols(); ++c) withPrevious << (grid->textMatrix(0, c) == share);
        const QVector<int> printed = journals::printWidths(widths, room, withPrevious);
        // A grid a little wider than the page is drawn scaled down in one
        // band, with as many more rows; a wider one goes on in bands.
        const double scale = journals::printScale(printed, room);
        int bandRoom = room;
        if (scale < 1.0) {
            R = page.layOut(paperCm, conConstRecord.srvPrintMargin, scale);
            bandRoom = content->viewport()->width();
        }
        const QList<QList<int>> bands = journals::printBands(printed, bandRoom, withPrevious);
        // The shown columns, and those narrowed to the page, whose texts wrap.
        QVector<int> wrapped, shown;
        QVector<bool> wraps(widths.size(), false);  // by column
        for (int c = 0; c < widths.size(); ++c) {
            if (printed.at(c) <= 0) continue;
            shown << c;
            wraps[c] = printed.at(c) < widths.at(c);
            if (wraps[c]) wrapped << c;
        }
        auto* cells = static_cast<WrappingDelegate*>(content->itemDelegate());
        const auto layBand = [&](const QList<int>& band) {
            content->setCols(static_cast<int>(band.size()));
            cells->wraps.fill(false, static_cast<int>(band.size()));
            for (int i = 0; i < band.size(); ++i) {
                const int c = band.at(i);
                content->setColWidth(i, grid->colWidth(c));
                content->QTableView::setColumnWidth(i, printed.at(c));
                content->setTextMatrix(0, i, grid->textMatrix(0, c));
                content->setColAlignment(i, grid->colAlignment(c));
                cells->wraps[i] = wraps.at(c);
            }
        };
        page.lblTitle->setText(u' ' + modFunctions::funLoadResString(10005) + QStringLiteral(" - ") + title);

        // A row grows to the lines of its tallest text (at most a page): a
        // text with line ends, or one longer than its narrowed column. The
        // same row is as tall in every band.
        const int lineRow = content->verticalHeader()->defaultSectionSize();
        const int pageRoom = R * lineRow;
        const int padding = std::max(0, lineRow - metrics.height());
        const int sourceRows = grid->rows();
        // Measured once, for the page breaks and for every band's rows.
        QVector<int> measured;
        if (!wrapped.isEmpty() || lineEnds.contains(true)) {
            measured.fill(lineRow, sourceRows);
            EventPump pump;
            for (int row = 1; row < sourceRows; ++row) {
                int& height = measured[row];
                for (int c : lineEnds.at(row) ? shown : wrapped) {
                    const QString text = grid->textMatrix(row, c);
                    const int width = textWidth(content, printed.at(c));
                    // Most texts of a long grid are short: only those that may not fit are measured.
                    const auto wider = [&] { return estimate.wider(text, width).has_value(); };
                    if (width <= 0 || !drawnInLines(text, wraps.at(c), wider)) continue;
                    height = std::max(height, CellLines(text, font, width).height() + padding);
                }
                height = std::min(height, pageRoom);
                pump.step();
            }
        }
        const auto rowHeight = [&](int row) { return measured.isEmpty() ? lineRow : measured.at(row); };
        const QVector<int> starts = journals::printPageStarts(sourceRows, pageRoom, rowHeight);
        const int P = static_cast<int>(starts.size() * bands.size());
        if (P <= 0) return;
        if (P > conConstRecord.srvPrintPageWarn && modMessageManager::funMsg(90, QString::number(P)) != modMessageManager::kYes) return;

        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setFullPage(true);
        printer->setResolution(300);  // medium quality
        if (!printerlayer::createOutputFile(*printer)) throw AppError(75, QStringLiteral("Path/File access error: ") + printer->outputFileName());
        PrinterPaper paper(*printer);
        QPainter painter;
        if (!painter.begin(&paper)) throw AppError(482, QStringLiteral("Printer error"));
        // The rows of a page in each band in turn, then the next rows.
        int k = 0;
        for (int p = 0; p < starts.size(); ++p) {
            const int next = starts.at(p);
            const int take = (p + 1 < starts.size() ? starts.at(p + 1) : sourceRows) - next;
            for (const QList<int>& band : bands) {
                ++k;
                if (k > 1 && !printer->newPage()) throw AppError(482, QStringLiteral("Printer error"));
                page.lblDtePage->setText(modFunctions::funLoadResString(10964, stamp, QString::number(k), QString::number(P)) + u' ');
                layBand(band);
                content->setRows(1 + take);
                for (int i = 0; i < take; ++i) {
                    content->QTableView::setRowHeight(i, rowHeight(next + i));
                    for (int c = 0; c < band.size(); ++c) {
                        QCoreApplication::processEvents();
                        content->setTextMatrix(1 + i, c, grid->textMatrix(next + i, band.at(c)));
                    }
                }
                content->setTopRow(1);
                QCoreApplication::sendPostedEvents();
                const QRectF paperRect = printer->paperRect(QPrinter::DevicePixel);
                painter.save();
                painter.scale(paperRect.width() / page.width(), paperRect.height() / page.height());
                const QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren;
                if (scale < 1.0) {
                    // The page without its grid, then the grid scaled into its place.
                    page.render(&painter, QPoint(), QRegion(page.rect()).subtracted(QRegion(content->geometry())), flags);
                    painter.translate(content->pos());
                    painter.scale(scale, scale);
                    content->render(&painter, QPoint(), QRegion(), flags);
                } else {
                    page.render(&painter, QPoint(), QRegion(), flags);
                }
                painter.restore();
                content->clearRows(1);
            }
        }
        painter.end();
    });
}

QString funPrintTip() {
    // Without a printer the tip said "Print the displayed results on " and
    // named nothing.
    return strDefaultPrinterName.isEmpty() ? modFunctions::funLoadResString(11140)
                                           : modFunctions::funLoadResString(10966, strDefaultPrinterName);
}

}  // namespace modStats
