#pragma once
// A button whose only work is to open a menu (the arrow beside a command
// that offers more of it, the pause choices): a press of any mouse button
// opens it, and so do Space, Return and Enter while it has the focus, the
// Menu key and Shift+F10 as on any control with a menu, and a screen
// reader's press or show-menu action. A reader meets it as a button with a
// menu, focuses it as any button, and is told when the focus comes back to
// it from the menu. What opens, and where, is its owner's: the button asks by
// menuRequested, and shows itself pressed while the owner says so. A menu
// asked for by the keyboard or a reader leaves the focus on the button (it
// comes back there when the menu closes) and opens on its default item.
// A plain button opened its menu on a mouse press only: the keyboard and a
// reader reached it and nothing happened.

#include <QPushButton>

class QAction;
class QMenu;

class MenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget* parent = nullptr);

    // Whether the request being handled came from the keyboard or a reader,
    // not from the mouse.
    bool requestedByKeyboard() const { return byKeyboard_; }
    // Asks for the menu as the keyboard does (a reader's action).
    void requestByKeyboard();
    // Opens `menu` right-aligned under the button, `defaultItem` in bold and,
    // asked for by the keyboard, active (a reader says it first).
    void popUpMenu(QMenu* menu, QAction* defaultItem) const;

signals:
    void menuRequested();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool byKeyboard_ = false;
};
