#include "core/menu_button.h"

#include <QAccessible>
#include <QAction>
#include <QAccessibleWidget>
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

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (actionNames().contains(action) && button()->isEnabled()) button()->requestByKeyboard();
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
