#include "core/menu_button.h"

#include "core/context_keys.h"
#include "core/reader_notices.h"

#include <QAccessible>
#include <QAction>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>

namespace {

// Qt's own interface says "button with a menu" only for a button that holds
// a QMenu, which then opens on the press left-aligned under it: the owner
// places its menus itself.
class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(MenuButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            QString name = widget()->accessibleName();
            if (name.isEmpty()) name = button()->text().remove(u'&');
            if (!name.isEmpty()) return name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.pressed = button()->isDown();
        return s;
    }

    // Opened as the keyboard opens it, and focused as every other button is
    // (a reader's focus command failed on it).
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == setFocusAction()) QAccessibleWidget::doAction(action);
        else if ((action == showMenuAction() || action == pressAction()) && button()->isEnabled()) button()->requestByKeyboard();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    MenuButton* button() const { return static_cast<MenuButton*>(widget()); }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String("MenuButton"))
        if (auto* button = qobject_cast<MenuButton*>(object)) return new MenuButtonAccessible(button);
    return nullptr;
}

}  // namespace

MenuButton::MenuButton(QWidget* parent) : QPushButton(parent) {
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    setAutoDefault(false);
}

bool MenuButton::event(QEvent* event) {
    // The keys that open a control's context menu open this one, as a right
    // press does.
    if (contextkeys::opensMenu(event)) {
        event->accept();
        if (isEnabled()) requestByKeyboard();
        return true;
    }
    return QPushButton::event(event);
}

void MenuButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    // Back from its menu (Escape, or an item taken): a reader is told the
    // focus is on the button again.
    if (event->reason() == Qt::PopupFocusReason) readernotices::focusBackFromMenu(this);
}

void MenuButton::mousePressEvent(QMouseEvent* event) {
    emit menuRequested();
    QPushButton::mousePressEvent(event);
}

void MenuButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool opens = key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!opens || (event->modifiers() & ~Qt::KeypadModifier)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) requestByKeyboard();
}

void MenuButton::keyReleaseEvent(QKeyEvent* event) {
    // The Space that opened the menu clicks nothing on its release (the
    // button is shown pressed while the menu is open).
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

void MenuButton::popUpMenu(QMenu* menu, QAction* defaultItem) const {
    menu->setDefaultAction(defaultItem);
    const QPoint corner = mapToGlobal(QPoint(width(), height()));
    menu->popup(QPoint(corner.x() - menu->sizeHint().width(), corner.y()));
    if (byKeyboard_ && defaultItem && defaultItem->isEnabled()) menu->setActiveAction(defaultItem);
}

void MenuButton::requestByKeyboard() {
    byKeyboard_ = true;
    const auto done = qScopeGuard([this] { byKeyboard_ = false; });
    emit menuRequested();
}
