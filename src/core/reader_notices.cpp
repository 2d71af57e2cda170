/*
 * Sends the program's screen-reader notices through one replaceable sink, Qt's accessibility
 * update by default; Held swaps both Qt's handler and the sink for a no-op and restores them when
 * destroyed.
 */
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

namespace {
void drop(QAccessibleEvent*) {}
}  // namespace

// Each Held saves what was in place before it, so nested Held objects put everything back when
// destroyed in reverse order.
Held::Held() : qtNotices_(QAccessible::installUpdateHandler(drop)), programNotices_(sink()) { sink() = drop; }

Held::~Held() {
    sink() = programNotices_;
    QAccessible::installUpdateHandler(qtNotices_);
}

void childrenChanged(QWidget* widget) {
    QAccessibleEvent reordered(widget, QAccessible::ObjectReorder);
    tell(&reordered);
}

}  // namespace readernotices
