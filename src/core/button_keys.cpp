#include "core/button_keys.h"

#include "core/held_keys.h"
#include "core/menu_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace buttonkeys {

namespace {

bool isReturn(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier);
}

// A box that writes lines takes Return as a new line, held ones as many.
bool typesLines(const QObject* control) {
    const auto* plain = qobject_cast<const QPlainTextEdit*>(control);
    const auto* rich = qobject_cast<const QTextEdit*>(control);
    return (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly());
}

class Presser : public QObject {
public:
    using QObject::QObject;

protected:
    // A key goes first to the control that has the focus; a button has no
    // control inside it that takes one, so a button the key reaches is the
    // focused one.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Held down, Return and Escape act once, where they went down: the
        // repeats of Return pressed a dialog's default again, and once that
        // closed the dialog they went on to the window below or to the
        // dialog its command opened next, and pressed the default there, a
        // window the key never went down in; those of Escape closed the
        // dialog below as well.
        const bool closes = key->key() == Qt::Key_Escape && !key->modifiers();
        if (key->isAutoRepeat() && (closes || (isReturn(key) && !typesLines(watched)))) {
            key->accept();
            return true;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !isReturn(key) || !takesReturn(button) || qobject_cast<MenuButton*>(button)) return false;
        key->accept();
        if (button->isEnabled()) button->click();
        return true;
    }
};

}  // namespace

bool takesReturn(const QWidget* control) {
    return qobject_cast<const QPushButton*>(control) || qobject_cast<const QToolButton*>(control);
}

void install() {
    static QPointer<Presser> presser;
    if (presser || !qApp) return;
    heldkeys::install();  // repeats known as such, whatever the platform marks
    presser = new Presser(qApp);
    qApp->installEventFilter(presser);
}

}  // namespace buttonkeys
