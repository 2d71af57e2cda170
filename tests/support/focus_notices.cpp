#include "support/focus_notices.h"

#include "core/grid_accessible.h"

#include <QAccessible>

namespace {
QStringList& notices() {
    static QStringList told;
    return told;
}

void record(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Focus) return;
    QAccessibleInterface* i = event->accessibleInterface();
    notices() << (i ? QStringLiteral("%1 %2").arg(i->role() == QAccessible::Row ? "row" : "cell", i->text(QAccessible::Name))
                    : QStringLiteral("none"));
}
}  // namespace

FocusNotices::FocusNotices() {
    notices().clear();
    gridaccessible::focusSink() = record;
}

FocusNotices::~FocusNotices() {
    gridaccessible::focusSink() = &QAccessible::updateAccessibility;
    notices().clear();
}

QStringList FocusNotices::take() {
    QStringList told;
    told.swap(notices());
    return told;
}
