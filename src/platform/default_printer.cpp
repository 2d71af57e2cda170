#include "platform/default_printer.h"

#include <QDateTime>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>

namespace printerlayer {
namespace {
QString pdfFolder() { return qEnvironmentVariable(kPdfPrinterVariable); }
}  // namespace

QString defaultPrinterName() {
    const QString folder = pdfFolder();
    if (!folder.isEmpty()) return QStringLiteral("PDF (%1)").arg(QDir(folder).absolutePath());
    return QPrinterInfo::defaultPrinterName();
}

std::unique_ptr<QPrinter> openDefaultPrinter() {
    const QString folder = pdfFolder();
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        QString path = QDir(folder).absoluteFilePath(stamp + QStringLiteral(".pdf"));
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = QDir(folder).absoluteFilePath(stamp + QStringLiteral("-%1.pdf").arg(n));
        printer->setOutputFileName(path);
        return printer;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}
}  // namespace printerlayer
