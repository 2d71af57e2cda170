#include "core/design.h"

#include "core/menu_button.h"

#include <QAction>
#include <QFont>
#include <QMenu>

namespace design {
QFrame* frame(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* f = make<QFrame>(parent, name, left, top, width, height);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

QFrame* shape(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* f = make<QFrame>(parent, name, left, top, width, height);
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Plain);
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    f->lower();
    return f;
}

QLabel* label(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* l = make<QLabel>(parent, name, left, top, width, height);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* titleLabel(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    QLabel* l = label(parent, name, left, top, width, height);
    l->setAutoFillBackground(true);
    l->setBackgroundRole(QPalette::Highlight);
    l->setForegroundRole(QPalette::HighlightedText);
    l->setIndent(4);
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* b = make<QPushButton>(parent, name, left, top, width, height);
    // The default stays the one the window sets by hand. Qt's "auto
    // default" would make a focused button the dialog's default and, as the
    // focus left it, put back a default the window had since replaced (a
    // hidden one: Enter then pressed nothing). Enter presses a focused
    // button all the same (core/button_keys.h).
    b->setAutoDefault(false);
    return b;
}

MenuButton* menuButton(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    return make<MenuButton>(parent, name, left, top, width, height);
}

QAction* menuItem(QMenu* menu, const QString& name) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(name);
    return a;
}

QAction* menuSeparator(QMenu* menu, const QString& name) {
    QAction* a = menu->addSeparator();
    if (!name.isEmpty()) a->setObjectName(name);
    return a;
}

QMenu* popupMenu(QWidget* owner, const QString& name) {
    auto* m = new QMenu(owner);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}
}  // namespace design
