#pragma once
// The program's file dialogs (the exports' save dialog, the folder and file
// choosers of the options and the card sheets): Qt's dialog, shown modally.
// Its controls are named for a screen reader as every window's are
// (core/reader_names.h): its boxes after the labels it shows ("Look in",
// "Files of type"; Qt named them by their choice, the folder and the type
// chosen), in the dialog's own language. Its Tab order is the program's
// (core/tab_order.h).

#include <QString>

class QFileDialog;

namespace filedialogs {
// Names the dialog's controls and shows it modally: the first file or
// folder chosen, "" when cancelled.
QString ask(QFileDialog& dialog);
}  // namespace filedialogs
