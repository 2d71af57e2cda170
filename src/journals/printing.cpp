#include "journals/printing.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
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
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <cmath>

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
}

int frmStatsPrint::layOut(const QSizeF& paper, double m) {
    resize(cmX(paper.width()), cmY(paper.height()));
    const int logoWidth = imgLogo->width();
    const int contentWidth = cmX(paper.width() - 2 * m);
    imgLogo->move(cmX(m), cmY(m));
    lblTitle->setGeometry(cmX(m) + logoWidth, cmY(m), contentWidth - logoWidth, cmY(0.77));
    lblDtePage->setGeometry(cmX(m), cmY(m), contentWidth, cmY(0.45));
    fxgContent->setGeometry(cmX(m), cmY(m + 1), contentWidth, cmY(paper.height() - (m + 1) - m));
    show();  // laid out, never on screen

    // Rows a page holds: the first of 50 rows the page-sized grid does not show, less two.
    fxgContent->setCols(std::max(1, fxgContent->cols()));
    fxgContent->setRows(50);
    int v = 50;
    for (int r = 1; r < 50; ++r)
        if (!fxgContent->rowIsVisible(r)) {
            v = r;
            break;
        }
    return v - 2;
}

namespace journals {
bool printing() { return printingNow; }

int printRowsPerPage(const QSizeF& paperCm, double margin) {
    frmStatsPrint page;
    return page.layOut(paperCm, margin);
}

QSizeF printPageCm(bool letter) { return letter ? QSizeF(27.94, 21.59) : QSizeF(29.7, 21.0); }

QList<QList<int>> printBands(const QVector<int>& widths, int room, const QVector<bool>& withPrevious) {
    // Shown columns in groups that no break parts: a column and those bound to it.
    QList<QList<int>> groups;
    for (int c = 0; c < widths.size(); ++c) {
        if (widths.at(c) <= 0) continue;
        if (!groups.isEmpty() && withPrevious.value(c)) groups.last() << c;
        else groups << QList<int>{c};
    }
    QList<QList<int>> bands;
    const bool repeatFirst = !widths.isEmpty() && widths.first() > 0;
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
        const int R = page.layOut(journals::printPageCm(letter), conConstRecord.srvPrintMargin);
        if (R < 1) throw AppError(380, QStringLiteral("Invalid property value: the print margin leaves no room for the grid"));
        FlexGrid* content = page.fxgContent;

        const QDateTime now = appclock::now();
        const QString stamp = QLocale().toString(now.date(), QLocale::ShortFormat) + u' ' + journals::longTime(now.time());
        // The bands of columns the page's width holds, measured as the page's grid shows them.
        // A share ("%") is never parted from the value before it.
        const QString share = modFunctions::funLoadResString(10386);
        QVector<int> widths;
        QVector<bool> withPrevious;
        for (int c = 0; c < grid->cols(); ++c) {
            widths << std::max(0, twips::toPixelsX(grid->colWidth(c)));
            withPrevious << (grid->textMatrix(0, c) == share);
        }
        const QList<QList<int>> bands = journals::printBands(widths, content->viewport()->width(), withPrevious);
        const auto layBand = [&](const QList<int>& band) {
            content->setCols(static_cast<int>(band.size()));
            for (int i = 0; i < band.size(); ++i) {
                content->setColWidth(i, grid->colWidth(band.at(i)));
                content->setTextMatrix(0, i, grid->textMatrix(0, band.at(i)));
                content->setColAlignment(i, grid->colAlignment(band.at(i)));
            }
        };
        page.lblTitle->setText(u' ' + modFunctions::funLoadResString(10005) + QStringLiteral(" - ") + title);

        const int sourceRows = grid->rows();
        const int rowPages = static_cast<int>(-std::floor((1.0 - sourceRows) / R));
        const int P = rowPages * static_cast<int>(bands.size());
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
        for (int next = 1; next < sourceRows;) {
            const int take = std::min(R, sourceRows - next);
            for (const QList<int>& band : bands) {
                ++k;
                if (k > 1 && !printer->newPage()) throw AppError(482, QStringLiteral("Printer error"));
                page.lblDtePage->setText(modFunctions::funLoadResString(10964, stamp, QString::number(k), QString::number(P)) + u' ');
                layBand(band);
                content->setRows(1 + take);
                for (int i = 0; i < take; ++i)
                    for (int c = 0; c < band.size(); ++c) {
                        QCoreApplication::processEvents();
                        content->setTextMatrix(1 + i, c, grid->textMatrix(next + i, band.at(c)));
                    }
                content->setTopRow(1);
                QCoreApplication::sendPostedEvents();
                const QRectF paperRect = printer->paperRect(QPrinter::DevicePixel);
                painter.save();
                painter.scale(paperRect.width() / page.width(), paperRect.height() / page.height());
                page.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
                painter.restore();
                content->clearRows(1);
            }
            next += take;
        }
        painter.end();
    });
}

}  // namespace modStats
