#pragma once
// The default printer. With the environment variable RORIZARUR_PDF_PRINTER
// set to a folder, the default printer is a PDF file printer: every print
// job becomes a new PDF file in that folder (tests, and machines without a
// print system). Otherwise it is the system's default printer.

#include <QString>
#include <memory>

class QPrinter;

namespace printerlayer {
inline constexpr const char* kPdfPrinterVariable = "RORIZARUR_PDF_PRINTER";

// "" when there is no default printer.
QString defaultPrinterName();
// A printer for one job on the default printer; nullptr when there is none.
std::unique_ptr<QPrinter> openDefaultPrinter();
}  // namespace printerlayer
