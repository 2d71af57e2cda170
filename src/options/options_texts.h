#pragma once
// Setting the texts of the options windows from the string table.

#include <QString>

class QWidget;

namespace optionstexts {
QString res(qint32 number);
// A caption as a label shows it: "&&" is one "&", a single "&" (the access
// key's mark) is dropped.
QString labelText(const QString& caption);
// The caption of a label or button; the tooltip of any control.
void caption(QWidget* control, qint32 number);
void tip(QWidget* control, qint32 number);
void both(QWidget* control, qint32 captionNumber, qint32 tipNumber);
}  // namespace optionstexts
