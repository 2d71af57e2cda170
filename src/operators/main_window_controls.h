#pragma once
// The main window's controls as the operator code reaches them: by object
// name under mainWindowForGating(), a control array's element i being
// "<name>_<i>". A control is a widget or a menu entry (QAction); both are
// handled alike. A name that the window does not hold is an error (thrown as
// AppError), as a missing control element would be.

#include <QList>
#include <QString>

class QObject;

namespace mainwindow {
QObject* control(const QString& name);
QObject* element(const QString& array, int index);
// The elements of the array numbered from `first` up, in the order of their
// numbers; an array without any element is an error.
QList<QObject*> elements(const QString& array, int first = 0);

bool isEnabled(const QObject* control);
void setEnabled(QObject* control, bool enabled);
// The control's own visible setting (not hidden explicitly), whatever its
// parents show: a page that is not on screen does not change the answer.
bool isShown(const QObject* control);
void setShown(QObject* control, bool shown);
// The text as shown: an "&" of it is no keyboard mnemonic.
void setCaption(QObject* control, const QString& text);
}  // namespace mainwindow
