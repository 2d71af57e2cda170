/*
 * Recognises keyboard requests for a context menu and opens such a menu with an item already
 * active. opensMenu is the test and popUp is the response.
 */
#include "core/context_keys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace contextkeys {

bool opensMenu(const QEvent* event) {
    // An open popup means a menu is already showing, so the context-menu event that follows the
    // Menu key yields false.
    if (QApplication::activePopupWidget()) return false;
    if (event->type() == QEvent::ContextMenu)
        return static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat()) return false;
    // The keypad flag is masked out; any other extra modifier rejects the key.
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Menu && held == Qt::NoModifier) || (key->key() == Qt::Key_F10 && held == Qt::ShiftModifier);
}

void popUp(QMenu* menu, const QPoint& at) {
    menu->popup(at);
    // If no item qualifies, the menu opens with no active item.
    for (QAction* item : menu->actions())
        if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
            menu->setActiveAction(item);
            break;
        }
}

}  // namespace contextkeys
