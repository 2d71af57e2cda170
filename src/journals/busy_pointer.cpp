/*
 * Shows a busy pointer on the whole application (only when a QApplication exists) and on each
 * given grid for as long as the object lives. The grids are held through QPointer, so a grid
 * destroyed in the meantime is skipped when the defaults come back.
 */
#include "journals/busy_pointer.h"

#include <QAbstractScrollArea>
#include <QApplication>

namespace {
QWidget* surface(QWidget* w) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
    return w;
}
}  // namespace

BusyPointer::BusyPointer(const QList<QWidget*>& grids, Qt::CursorShape shape) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(shape);
        screen_ = true;
    }
    for (QWidget* g : grids) {
        if (!g) continue;
        surface(g)->setCursor(shape);
        grids_ << g;
    }
}

BusyPointer::~BusyPointer() {
    for (const QPointer<QWidget>& g : grids_)
        if (g) surface(g)->unsetCursor();
    if (screen_) QApplication::restoreOverrideCursor();
}
