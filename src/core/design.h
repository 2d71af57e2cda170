#pragma once
// Building blocks of the main window's design: every control gets its design
// name as object name and its design rectangle in twips.

#include "core/twips.h"

#include <QFrame>
#include <QLabel>
#include <QString>

class QAction;
class QMenu;
class QPushButton;
class MenuButton;

namespace design {
// A caption of a menu, button or tab: an "&" of the text is shown, not taken
// for a keyboard mnemonic.
inline QString shown(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

inline QString indexed(const QString& name, int index) { return name + u'_' + QString::number(index); }

template <class T>
T* make(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    T* control = new T(parent);
    control->setObjectName(name);
    twips::place(control, left, top, width, height);
    return control;
}

// A container without a border.
QFrame* frame(QWidget* parent, const QString& name, int left, int top, int width, int height);
// A border shape drawn behind the controls it frames.
QFrame* shape(QWidget* parent, const QString& name, int left, int top, int width, int height);
// A caption or value label; outside input is shown as plain text.
QLabel* label(QWidget* parent, const QString& name, int left, int top, int width, int height);
// A detail panel's title row.
QLabel* titleLabel(QWidget* parent, const QString& name, int left, int top, int width, int height);
// A button that Enter presses while it has the focus (core/button_keys.h)
// and, from a control that is no button, when it is made the default one.
QPushButton* button(QWidget* parent, const QString& name, int left, int top, int width, int height);
// A button that only opens a menu (core/menu_button.h).
MenuButton* menuButton(QWidget* parent, const QString& name, int left, int top, int width, int height);

// Menus: an item or a separator named as designed, and a top-level menu that
// is only ever opened as a pop-up.
QAction* menuItem(QMenu* menu, const QString& name);
QAction* menuSeparator(QMenu* menu, const QString& name = {});
QMenu* popupMenu(QWidget* owner, const QString& name);
}  // namespace design
