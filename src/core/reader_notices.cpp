#include "core/reader_notices.h"

#include <QAccessible>
#include <QWidget>

namespace readernotices {

Sink& sink() {
    static Sink s = &QAccessible::updateAccessibility;
    return s;
}

void tell(QAccessibleEvent* event) { sink()(event); }

void focusBackFromMenu(QWidget* widget) { focusAgain(widget); }

void focusAgain(QWidget* widget) {
    QAccessibleEvent focus(widget, QAccessible::Focus);
    tell(&focus);
}

}  // namespace readernotices
