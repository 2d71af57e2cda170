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
// Before the first page: creates the file a printer writes into (the PDF
// printer's), empty and readable by its owner only (0600), under its name or,
// when a file has that name, the next free one with "-2", "-3"… before the
// extension. The printer's own opening empties the file and keeps its mode,
// so the printout is never readable by others, not even for an instant. True
// at once for a printer that writes no file; false (errno set) when the file
// cannot be created.
bool createOutputFile(QPrinter& printer);
}  // namespace printerlayer
