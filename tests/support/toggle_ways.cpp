#include "support/toggle_ways.h"

#include "support/scripted_presenter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

int tried = 0;

// The controls tried, in the order the window made them (the same in every
// build): those that can be ticked, shown and enabled.
QList<QAbstractButton*> toggles(QWidget* window) {
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && b->isCheckable() && b->isVisibleTo(window) && b->isEnabled()) out << b;
    return out;
}

QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) name += QStringLiteral(" \"") + b->text() + u'"';
    return name;
}

// What the window shows, a line a control, in the order it made them.
QStringList stateOf(QWidget* window) {
    QStringList lines;
    int i = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) continue;
        QString line = QString::number(i++) + u' ' + nameOf(w) + (w->isVisibleTo(window) ? QStringLiteral(" shown") : QStringLiteral(" hidden")) +
                       (w->isEnabled() ? QString() : QStringLiteral(" disabled"));
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
            line += b->isChecked() ? QStringLiteral(" ticked") : QStringLiteral(" unticked");
        if (const auto* l = qobject_cast<const QLabel*>(w)) line += QStringLiteral(" \"") + l->text() + u'"';
        else if (const auto* e = qobject_cast<const QLineEdit*>(w)) line += QStringLiteral(" \"") + e->text() + u'"';
        else if (const auto* t = qobject_cast<const QPlainTextEdit*>(w)) line += QStringLiteral(" \"") + t->toPlainText() + u'"';
        else if (const auto* c = qobject_cast<const QComboBox*>(w)) line += QStringLiteral(" \"") + c->currentText() + u'"';
        else if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) line += QStringLiteral(" \"") + s->text() + u'"';
        lines << line;
    }
    QWidget* focus = window->focusWidget();
    lines << QStringLiteral("focus: ") + (focus ? nameOf(focus) : QStringLiteral("none"));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && !qobject_cast<QMenu*>(top)) lines << QStringLiteral("open: ") + nameOf(top);
    return lines;
}

struct Way {
    QString name;
    std::function<void(QAbstractButton*)> act;
};

QList<Way> ways() {
    const auto reader = [](QAbstractButton* b) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(b);
        if (read && read->actionInterface()) read->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    return {{QStringLiteral("a click"), [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }},
            {QStringLiteral("Space"), [](QAbstractButton* b) { QTest::keyClick(b, Qt::Key_Space); }},
            {QStringLiteral("the reader's Toggle"), reader}};
}

// Closes a modal window a way opens (a file or an editor dialog), as its
// Cancel would, while the way waits in it; its name is kept. The window
// tried, modal itself, is left alone.
class ModalCloser {
public:
    explicit ModalCloser(QWidget* tried) {
        QObject::connect(&poll_, &QTimer::timeout, [this, tried] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == tried || !modal->isVisible()) return;
            opened << QStringLiteral("modal: ") + nameOf(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        });
        poll_.start(10);
    }
    QStringList opened;

private:
    QTimer poll_;
};

QString firstDifference(const QStringList& click, const QStringList& other) {
    for (qsizetype i = 0; i < std::max(click.size(), other.size()); ++i) {
        const QString a = click.value(i, QStringLiteral("(nothing)")), b = other.value(i, QStringLiteral("(nothing)"));
        if (a != b) return QStringLiteral("the click leaves ") + a + QStringLiteral(", it leaves ") + b;
    }
    return {};
}

}  // namespace

QStringList waysThatDifferFromAClick(const ToggleTrial& trial) {
    QStringList faults;
    int count = 0;
    {
        const std::unique_ptr<QWidget> window = trial.build();
        count = int(toggles(window.get()).size());
    }
    tried = count;
    if (count == 0) return {QStringLiteral("no control to try")};
    for (int i = 0; i < count; ++i) {
        QStringList click;
        QString control;
        for (const Way& way : ways()) {
            if (trial.observe) trial.observe();
            const std::unique_ptr<QWidget> window = trial.build();
            const QList<QAbstractButton*> all = toggles(window.get());
            if (i >= all.size()) {
                faults << QStringLiteral("control %1 is gone in another build").arg(i);
                break;
            }
            QAbstractButton* b = all[i];
            control = nameOf(b);
            b->setFocus();  // Space needs it, and the click gives it
            QStringList seen;
            {
                ModalCloser closer(window.get());
                way.act(b);
                QCoreApplication::processEvents();
                seen = closer.opened;
            }
            seen += stateOf(window.get());
            if (trial.observe) seen += trial.observe();
            if (click.isEmpty()) click = seen;
            else if (seen != click) faults << control + u' ' + way.name + QStringLiteral(": ") + firstDifference(click, seen);
        }
    }
    return faults;
}

int togglesTried() { return tried; }

std::function<QStringList()> boxesAsked(ScriptedPresenter& presenter) {
    return [&presenter] {
        QStringList asked;
        for (const auto& box : presenter.boxes) asked << QStringLiteral("box %1: ").arg(box.number) + box.text;
        presenter.boxes.clear();
        presenter.answers.clear();
        return asked;
    };
}
