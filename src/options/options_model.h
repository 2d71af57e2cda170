#pragma once
// The control table of the options dialog: one row per setting the dialog
// shows, with the control that shows it, where the setting is stored, the
// loading step that fills the control and the two conversions. Loading walks
// the rows step by step; Save walks them all in their order (the order of
// the copy-back), converts every value first and copies only when all
// converted, so that a value that does not convert leaves every setting in
// memory as it was.

#include <QString>
#include <QTime>
#include <functional>
#include <vector>

class frmOptions;

namespace optionsmodel {

struct OptionRow {
    QString control;   // object name of the control that shows the setting
    QString section;   // registry section; "" for the number of workstation places
    QString value;     // registry value name
    int loadStep = 0;  // the loading step that fills the control (6 to 24)
    int loadOrder = 0; // its place within that step
    // Shows the value held in memory; no change handler runs meanwhile.
    std::function<void()> load;
    // Reads the control and converts its value: throws (AppError) when it
    // does not convert, else returns the copy of the value into memory.
    std::function<std::function<void()>()> convert;
};

// The table of the dialog, in the order of the copy-back.
std::vector<OptionRow> buildTable(frmOptions& dialog);

// A single-precision number as the operator reads and types it: the
// shortest text that reads back to the same number, with the locale's
// decimal separator and no group separators.
QString localeNumberText(float value);
// The text as a number in the user's locale: its decimal mark, and its group
// separator between groups of digits as the locale places them ("5.000" is
// five thousand in German, five in English; "5,5" is no English number).
// False for an empty text and for anything the locale does not read.
bool readLocaleNumber(const QString& text, double* value);

// A day number's time of day, to the second, and back.
QTime dayToTime(double day);
double timeToDay(const QTime& time);

}  // namespace optionsmodel
