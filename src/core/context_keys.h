#pragma once
// The keyboard's right press: the keys that open a control's context menu,
// where a right press on the control opens one. The Menu key comes as a key
// press (the platform may follow it with its own context-menu event, which
// then finds the menu open and does nothing); Shift+F10 is the other key a
// keyboard user reaches for.

class QEvent;
class QMenu;
class QPoint;

namespace contextkeys {
// The Menu key alone or Shift+F10 pressed, or the platform's context-menu
// event made by the keyboard, while no menu is open yet.
bool opensMenu(const QEvent* event);
// Opens a context menu asked for by the keyboard at `at` (global), its
// first item that can be chosen active, so that a reader says it and Enter
// takes it, as the platform's own menus opened by a key do.
void popUp(QMenu* menu, const QPoint& at);
}  // namespace contextkeys
