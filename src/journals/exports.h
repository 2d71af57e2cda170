#pragma once
// The text exports of the journals: what a grid shows, written to a
// comma-separated file the operator names, after a three-line header (the
// program and the export, the first date, the last date) and an empty line.
// Files are UTF-8 without a byte-order mark, lines end with CR LF; a cell
// holding a comma, a double quote or a line break is quoted, its quotes
// doubled, so every line has as many fields as the grid has columns. Text
// that came from the workstations is written so that no spreadsheet runs it
// as a formula.

#include <QDate>
#include <QList>
#include <QString>

class FlexGrid;
class QWidget;

namespace modStats {
void subExportIncome();
void subExportSessionStats();
void subExportSessionTimes();
void subExportSessionList();
void subExportURLList();
}  // namespace modStats

namespace journals {
// The closing rows below an export's last data row.
enum class ClosingRows { None, One, Two };

struct ExportJob {
    FlexGrid* grid = nullptr;
    QString procedure;   // the failure text, "modStats.subExportIncomeError"
    qint32 dialogTitle = 0, fileWord = 0, exportTitle = 0;  // resource numbers
    ClosingRows closing = ClosingRows::Two;
    bool squeezeColumn1 = false;  // the income amount: every blank taken out
    QList<int> outsideColumns = {};  // columns whose texts come from the workstations
};
// Writes the grid to the file the operator chooses. The event loop runs
// between slices of rows; nothing starts while another export or a
// printout runs.
void exportGrid(const ExportJob& job);
// True while an export writes its rows: no journal run, export or printout
// starts meanwhile.
bool exporting();
// Writes the rest of a running export at once: for what must change a grid
// (a set-up) or end the program while one is written. Never raises: a
// failure is raised by the export itself.
void finishExport();
// The writing between two turns of the event loop, in milliseconds (0: a
// turn every few dozen rows).
int& exportSliceMs();

// The default file name: the folder, the date as yyyyMMdd, "_", the product
// name in lower case, "-", the word and ".csv".
QString defaultExportName(const QString& folder, const QDate& date, const QString& word);
// One field of a line: as shown, quoted only when it must be.
QString csvField(const QString& text);
// A text from outside (a page title, an address, a workstation's name) as a
// cell no spreadsheet takes for a formula: one that begins with "=", "+",
// "-", "@", a tab or a carriage return gets a leading apostrophe.
QString formulaSafe(const QString& text);

// The income grid and whether it ends with an average row (set by the income tab).
FlexGrid*& incomeGrid();
bool& incomeGridHasAverage();
QWidget*& exportDialogOwner();
}  // namespace journals
