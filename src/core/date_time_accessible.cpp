/*
 * Gives date and time edit boxes an accessible interface that reports their shown text as a
 * read-only value and offers step-up and step-down actions. The factory builds one for the
 * date-time, date and time edit keys. adopt hands that factory and the box to readonlytext::adopt.
 * Text and cursor position reach the shared read-only text code through the readOnlyText and
 * readOnlyCursor overrides.
 */
#include "core/date_time_accessible.h"

#include "core/read_only_text_accessible.h"

#include <QAccessibleWidget>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace datetimeaccessible {

namespace {

// The box's text, read only here: the typing goes through the box's own
// keys. Steps up and down, as its arrows and keys do.
class DateTimeEditAccessible : public QAccessibleWidget, public readonlytext::Interface {
public:
    explicit DateTimeEditAccessible(QDateTimeEdit* box) : QAccessibleWidget(box, QAccessible::SpinBox) {}

    // This returns the object cast to the base that implements the requested interface type.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;  // no value interface: a date is no number
    }

    using readonlytext::Interface::text;
    // Value is the box's displayed text. Other roles come from the widget defaults.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return readOnlyText();
        return QAccessibleWidget::text(t);
    }
    // editable and readOnly always come out opposite, following the box's read-only flag.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !box()->isReadOnly();
        s.readOnly = box()->isReadOnly();
        return s;
    }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    // A disabled or read-only box silently ignores the step actions. Any other action goes to the
    // base class.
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
    QString readOnlyText() const override { return box()->text(); }
    // The inner line edit may be absent, in which case the cursor is reported as 0.
    int readOnlyCursor() const override { return edit() ? edit()->cursorPosition() : 0; }
};

// A matching key whose object is not a QDateTimeEdit still yields null.
QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String("QDateTimeEdit") || key == QLatin1String("QDateEdit") || key == QLatin1String("QTimeEdit"))
        if (auto* box = qobject_cast<QDateTimeEdit*>(object)) return new DateTimeEditAccessible(box);
    return nullptr;
}

}  // namespace

void adopt(QDateTimeEdit* box) { readonlytext::adopt<DateTimeEditAccessible>(box, factory); }

}  // namespace datetimeaccessible
