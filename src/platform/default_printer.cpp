/*
 * Picks the printer for one job: a new PDF file in the folder that the environment variable names
 * when it is set, otherwise the system's default printer. createOutputFile then claims that PDF
 * printer's output file under a free name before the first page is printed.
 */
#include "platform/default_printer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace printerlayer {
namespace {
QString pdfFolder() { return qEnvironmentVariable(kPdfPrinterVariable); }
}  // namespace

QString defaultPrinterName() {
    const QString folder = pdfFolder();
    // The folder is shown as an absolute path, so a relative value in the variable appears
    // resolved against the current folder.
    if (!folder.isEmpty()) return QStringLiteral("PDF (%1)").arg(QDir(folder).absolutePath());
    return QPrinterInfo::defaultPrinterName();
}

std::unique_ptr<QPrinter> openDefaultPrinter() {
    const QString folder = pdfFolder();
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The stamp goes down to milliseconds; two jobs started in the same millisecond get one
        // name, and createOutputFile gives the second one a "-2" suffix.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        printer->setOutputFileName(QDir(folder).absoluteFilePath(stamp + QStringLiteral(".pdf")));
        return printer;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // No default printer gives nullptr, just as defaultPrinterName gives "" then.
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool createOutputFile(QPrinter& printer) {
    const QString name = printer.outputFileName();
    // An empty output name means the printer sends to the print system, so there is no file to
    // create.
    if (name.isEmpty()) return true;
    const QString suffix = QStringLiteral(".pdf");
    // A name ending in ".pdf" gets its number before the extension ("a.pdf" taken gives "a-2.pdf",
    // then "a-3.pdf"); any other name gets it at the end ("a" gives "a-2").
    const QString stem = name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
    const QString ext = name.endsWith(suffix) ? suffix : QString();
    for (int n = 1;; ++n) {
        const QString path = n == 1 ? name : stem + QStringLiteral("-%1").arg(n) + ext;
        // Exclusive: never an existing file, nor one a link points to.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // The descriptor only claims the name; it is closed at once and the printer opens the file
        // again itself.
        if (fd >= 0) {
            ::close(fd);
            printer.setOutputFileName(path);
            return true;
        }
        // Only a taken name moves on to the next number; any other failure, such as a missing
        // folder, stops the search with errno as open left it.
        if (errno != EEXIST) return false;
    }
}
}  // namespace printerlayer
