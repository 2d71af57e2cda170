#include "core/design.h"

#include <QFont>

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
}  // namespace design
