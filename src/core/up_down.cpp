/*
 * Implements the spinner: two auto-repeating arrow buttons stacked in a 16 by 22 pixel frame step
 * value_ between min_ and max_. With a buddy label, the frame itself takes the focus, steps on the
 * Up and Down keys and builds a number from typed digits. Every change goes through setValue,
 * which clamps the value, writes it into the buddy and, only on a real change, emits valueChanged
 * and, for a keyed spinner with an active reader, an accessibility value event. A factory
 * installed with the first spinner gives screen readers a view whose role, value and children
 * follow whether a buddy is set when it is asked.
 */
#include "core/up_down.h"

#include "core/reader_names.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// What a screen reader meets of a spinner that shows its value in a label:
// a spin box with the value, the arrows parts of it. Beside a text box the
// spinner is a frame holding two arrow buttons.
class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(UpDown* spinner) : QAccessibleWidget(spinner, QAccessible::SpinBox) {}

    // keyed() is evaluated on every call, so setting or clearing the buddy later changes what the
    // reader is told without a new interface.
    QAccessible::Role role() const override { return keyed() ? QAccessible::SpinBox : QAccessible::Client; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value && keyed()) return QString::number(spinner()->value());
        return QAccessibleWidget::text(t);
    }
    // With a buddy the arrow buttons are hidden from the reader, which then meets one value
    // control; without one the buttons remain its children.
    int childCount() const override { return keyed() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override { return keyed() ? nullptr : QAccessibleWidget::child(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return keyed() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is offered only together with the SpinBox role; otherwise the base
        // class answers as for a plain frame.
        if (type == QAccessible::ValueInterface && keyed()) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return spinner()->value(); }
    // A value set by a reader goes through setValue, so it is clamped and signalled as a click or
    // a key would be.
    void setCurrentValue(const QVariant& value) override { spinner()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return spinner()->maximum(); }
    QVariant minimumValue() const override { return spinner()->minimum(); }
    QVariant minimumStepSize() const override { return spinner()->singleStep(); }

private:
    UpDown* spinner() const { return static_cast<UpDown*>(widget()); }
    bool keyed() const { return spinner()->buddy() != nullptr; }
};

// Only objects of class UpDown get this interface; for anything else the factory answers nullptr
// and leaves the object to Qt's other factories.
QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String("UpDown"))
        if (auto* spinner = qobject_cast<UpDown*>(object)) return new UpDownAccessible(spinner);
    return nullptr;
}
}  // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    // A function-local static runs its initializer once per process, so the factory is installed
    // with the first spinner and never again however many are built.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    // Without a buddy the frame takes no focus; setBuddy raises this to StrongFocus.
    setFocusPolicy(Qt::NoFocus);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        // A held arrow keeps emitting clicked, each one a further step.
        b->setAutoRepeat(true);
        // Two 11-pixel buttons with no margins or spacing fill the frame's fixed 22-pixel height
        // exactly.
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    setFixedSize(16, 22);
    // The step comes before the signal, so an upClicked handler already reads the new value; the
    // signal is emitted even when the value stood at the maximum and did not move.
    connect(up_, &QToolButton::clicked, this, [this] {
        stepUp();
        emit upClicked();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        stepDown();
        emit downClicked();
    });
}

void UpDown::setValue(int value) {
    // Example: with range 0 to 100, a call with 150 stores 100; if value_ was already 100 nothing
    // is emitted, but the buddy's text is still rewritten.
    value = std::clamp(value, min_, max_);
    const bool changed = value != value_;
    value_ = value;
    showInBuddy();
    if (changed) {
        emit valueChanged(value_);
        if (buddy_ && QAccessible::isActive()) {
            QAccessibleValueChangeEvent said(this, value_);
            QAccessible::updateAccessibility(&said);
        }
    }
}

void UpDown::setRange(int minimum, int maximum) {
    min_ = minimum;
    // A maximum below the minimum is raised to it: setRange(10, 5) gives 10 to 10. Setting the
    // current value again then clamps it into the new range and signals if it moved.
    max_ = std::max(minimum, maximum);
    setValue(value_);
}

void UpDown::setBuddy(QLabel* buddy) {
    buddy_ = buddy;
    if (buddy_) modGlobalFunctions::subMarkValueLabel(buddy_);  // it shows the count, it names nothing
    // The spinner is the control that sets the value the label shows.
    setFocusPolicy(buddy_ ? Qt::StrongFocus : Qt::NoFocus);
    // Attaching a label shows the current value at once, not only at the next change.
    showInBuddy();
}

void UpDown::setArrowsTakeTab(bool take) {
    for (QToolButton* b : {up_, down_}) b->setFocusPolicy(take ? Qt::TabFocus : Qt::NoFocus);
}

// Both buttons always get the same policy, so the up button's answers for the pair.
bool UpDown::arrowsTakeTab() const { return up_->focusPolicy() & Qt::TabFocus; }

void UpDown::stepUp() {
    // The guard plus min stop exactly at the top: with max 10, step 3 and value 9 the result is
    // 10, not 12.
    if (value_ < max_) setValue(std::min(max_, value_ + step_));
}

void UpDown::stepDown() {
    if (value_ > min_) setValue(std::max(min_, value_ - step_));
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Up) {
        // An arrow key ends any digit entry, so a digit typed next starts a new number.
        typed_.clear();
        stepUp();
    } else if (event->key() == Qt::Key_Down) {
        typed_.clear();
        stepDown();
    } else if (text.size() == 1 && text[0].isDigit() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeDigit(text[0].digitValue());
    } else {
        QWidget::keyPressEvent(event);
    }
}

void UpDown::typeDigit(int digit) {
    // Digits join into one number only while each comes within the platform's keyboard input
    // interval of the one before; a longer pause starts afresh.
    if (!lastDigit_.isValid() || lastDigit_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
    lastDigit_.start();
    typed_ += QString::number(digit);
    bool ok = false;
    // Example: maximum 50, typing 4 then 7 gives 47; a 3 then makes 473, beyond 50, so the entry
    // restarts as 3. A number below the minimum is still raised to it by setValue.
    if (typed_.toLongLong(&ok) > max_ || !ok) typed_ = QString::number(digit);
    setValue(typed_.toInt());
}

void UpDown::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Digits typed before the focus left do not join the next entry.
    typed_.clear();
    showFocus(true);
}

void UpDown::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    showFocus(false);
}

void UpDown::showFocus(bool focused) {
    // The value shown as selected, as a spin box shows its text.
    if (!buddy_) return;
    // Without auto-fill the label would not paint its background role, so the highlight colour
    // would not show.
    buddy_->setAutoFillBackground(focused);
    buddy_->setBackgroundRole(focused ? QPalette::Highlight : QPalette::Window);
    buddy_->setForegroundRole(focused ? QPalette::HighlightedText : QPalette::WindowText);
}

void UpDown::showInBuddy() {
    if (buddy_) buddy_->setText(QString::number(value_));
}
