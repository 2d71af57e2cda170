#include "core/date_time_accessible.h"

#include <QAccessibleWidget>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace datetimeaccessible {

namespace {

// The box's text, read only here: the typing goes through the box's own
// keys. Steps up and down, as its arrows and keys do.
class DateTimeEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DateTimeEditAccessible(QDateTimeEdit* box) : QAccessibleWidget(box, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;  // no value interface: a date is no number
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !box()->isReadOnly();
        s.readOnly = box()->isReadOnly();
        return s;
    }

    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    int cursorPosition() const override { return edit() ? edit()->cursorPosition() : 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& action) override {
        const bool steps = box()->isEnabled() && !box()->isReadOnly();
        if (action == increaseAction()) {
            if (steps) box()->stepUp();
        } else if (action == decreaseAction()) {
            if (steps) box()->stepDown();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QDateTimeEdit* box() const { return static_cast<QDateTimeEdit*>(widget()); }
    QLineEdit* edit() const { return box()->findChild<QLineEdit*>(); }
    QString shown() const { return box()->text(); }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String("QDateTimeEdit") || key == QLatin1String("QDateEdit") || key == QLatin1String("QTimeEdit"))
        if (auto* box = qobject_cast<QDateTimeEdit*>(object)) return new DateTimeEditAccessible(box);
    return nullptr;
}

}  // namespace

void adopt(QDateTimeEdit* box) {
    // Installed after the application's own factories, which would answer
    // first otherwise.
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    if (!box) return;
    // Qt keeps the first interface made for a box: one made before is replaced.
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(box);
    if (seen && !dynamic_cast<DateTimeEditAccessible*>(seen)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(seen));
        QAccessible::queryAccessibleInterface(box);
    }
}

}  // namespace datetimeaccessible
