#pragma once
// What the operator dialogs share: their frame, masked password boxes,
// boxes that select their whole text on focus, time boxes that select the
// section clicked, and the string-table look-up.

#include <QString>

class QDateTimeEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QWidget;
class QPushButton;

namespace dialogcommon {
QString res(qint32 number, const QString& insert = {});
// A fixed frame with a title and no system menu, close, minimise or maximise
// button; modal.
void fixedFrame(QDialog* dialog);
// A text box that shows "*" for every character; maxLength 0 leaves the
// length free.
QLineEdit* passwordBox(QWidget* parent, int maxLength = 20);
// The box selects its whole text whenever it receives the focus, so typing
// replaces it.
void selectAllOnFocus(QLineEdit* box);
// A click into the time or date box selects the section under the mouse, so
// digits typed next replace it (left alone, the caret sits inside a full
// section and the digits are refused). A drag or a double click keeps its
// own selection.
void selectSectionOnClick(QDateTimeEdit* box);
// A label that shows its text as plain text.
QLabel* plainLabel(QWidget* parent);
// A button that is never the default merely because it has the focus (see
// design::button): from a control that is no button, Enter presses the one
// made default; on a focused button, that button (core/button_keys.h).
QPushButton* button(QWidget* parent);
}  // namespace dialogcommon
