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
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

int tried = 0;

// What is tried: a control that can be ticked, or a row of a list that
// carries a box to tick.
struct Target {
    QAbstractButton* button = nullptr;
    QListView* list = nullptr;
    int row = -1;
    QWidget* widget() const { return button ? static_cast<QWidget*>(button) : list; }
    QModelIndex index() const { return list->model()->index(row, list->modelColumn(), list->rootIndex()); }
};

bool tickable(const QModelIndex& i) {
    return (i.flags() & Qt::ItemIsUserCheckable) && (i.flags() & Qt::ItemIsEnabled) && i.data(Qt::CheckStateRole).isValid();
}

// The controls tried, in the order the window made them (the same in every
// build): those that can be ticked, shown and enabled; then the rows of its
// lists that carry a box to tick, list by list.
QList<Target> tickTargets(QWidget* window) {
    QList<Target> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && b->isCheckable() && b->isVisibleTo(window) && b->isEnabled()) out << Target{b};
    for (QListView* list : window->findChildren<QListView*>()) {
        if (list->window() != window || !list->isVisibleTo(window) || !list->isEnabled() || !list->model()) continue;
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
            if (Target t{nullptr, list, r}; tickable(t.index())) out << t;
    }
    return out;
}

// The buttons tried, in the order the window made them: every push and
// tool button shown and enabled that the keyboard reaches.
QList<Target> buttonTargets(QWidget* window) {
    QList<Target> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) &&
            b->isVisibleTo(window) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
            out << Target{b};
    return out;
}

QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) name += QStringLiteral(" \"") + b->text() + u'"';
    return name;
}

// A row of a list: its text, its tick, whether it is the current row and
// whether it is selected.
QString rowState(const QListView* list, int r) {
    const QModelIndex i = list->model()->index(r, list->modelColumn(), list->rootIndex());
    QString line = QStringLiteral("  row %1 \"").arg(r) + i.data().toString() + u'"';
    if (const QVariant tick = i.data(Qt::CheckStateRole); tick.isValid())
        line += tick.toInt() == Qt::Checked ? QStringLiteral(" ticked") : QStringLiteral(" unticked");
    if (list->currentIndex() == i) line += QStringLiteral(" current");
    if (list->selectionModel() && list->selectionModel()->isSelected(i)) line += QStringLiteral(" selected");
    return line;
}

QString nameOf(const Target& t) {
    if (t.button) return nameOf(t.button);
    return nameOf(t.list) + QStringLiteral(" row %1 \"").arg(t.row) + t.index().data().toString() + u'"';
}

// What the window shows, a line a control, in the order it made them.
QStringList stateOf(QWidget* window) {
    QStringList lines;
    lines << QStringLiteral("window ") + (window->isVisible() ? QStringLiteral("shown") : QStringLiteral("closed"));
    if (const auto* dialog = qobject_cast<const QDialog*>(window)) lines.last() += QStringLiteral(", result %1").arg(dialog->result());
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
        if (const auto* list = qobject_cast<const QListView*>(w); list && list->model())
            for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) lines << rowState(list, r);
    }
    QWidget* focus = window->focusWidget();
    lines << QStringLiteral("focus: ") + (focus ? nameOf(focus) : QStringLiteral("none"));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && !qobject_cast<QMenu*>(top)) lines << QStringLiteral("open: ") + nameOf(top);
    return lines;
}

// The middle of the box a row carries, where a click ticks it.
QPoint boxOf(const Target& t) {
    QStyleOptionViewItem option;
    option.initFrom(t.list);
    option.rect = t.list->visualRect(t.index());
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = t.index().data().toString();
    option.checkState = static_cast<Qt::CheckState>(t.index().data(Qt::CheckStateRole).toInt());
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.widget = t.list;
    return t.list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, t.list).center();
}

QAccessibleActionInterface* readerActions(const Target& t) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(t.widget());
    if (read && t.list) read = read->child(t.row);
    return read ? read->actionInterface() : nullptr;
}

struct Way {
    QString name;
    std::function<void(const Target&)> act;
    std::function<bool(const Target&)> offered = [](const Target&) { return true; };
};

QList<Way> toggleWays() {
    const auto reader = [](const QString& action) {
        return [action](const Target& t) {
            if (QAccessibleActionInterface* actions = readerActions(t)) actions->doAction(action);
        };
    };
    const auto click = [](const Target& t) {
        if (t.button) return QTest::mouseClick(t.button, Qt::LeftButton, {}, QPoint(6, t.button->height() / 2));
        t.list->scrollTo(t.index());
        QTest::mouseClick(t.list->viewport(), Qt::LeftButton, {}, boxOf(t));
    };
    const auto space = [](const Target& t) {
        // The row the arrow keys come to first, unless the list is on it.
        if (t.list && t.list->currentIndex() != t.index()) t.list->setCurrentIndex(t.index());
        QTest::keyClick(t.widget(), Qt::Key_Space);
    };
    // A reader presses a check box and a row as it toggles them; an option
    // has no press.
    const auto pressOffered = [](const Target& t) {
        QAccessibleActionInterface* actions = readerActions(t);
        return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
    };
    return {{QStringLiteral("a click"), click},
            {QStringLiteral("Space"), space},
            {QStringLiteral("the reader's Toggle"), reader(QAccessibleActionInterface::toggleAction())},
            {QStringLiteral("the reader's Press"), reader(QAccessibleActionInterface::pressAction()), pressOffered}};
}

// A button is pressed by a click, and with the focus on it by Return,
// Enter (on the number pad) and Space.
QList<Way> pressWays() {
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        return [k, modifiers](const Target& t) { QTest::keyClick(t.button, k, modifiers); };
    };
    return {{QStringLiteral("a click"), [](const Target& t) { QTest::mouseClick(t.button, Qt::LeftButton); }},
            {QStringLiteral("Return"), key(Qt::Key_Return)},
            {QStringLiteral("Enter"), key(Qt::Key_Enter, Qt::KeypadModifier)},
            {QStringLiteral("Space"), key(Qt::Key_Space)}};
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

// Each way of `ways` tried on each control `targets` finds, in a window
// built anew, against the first way, the click.
QStringList waysThatDiffer(const ToggleTrial& trial, QList<Target> (*targets)(QWidget*), const QList<Way>& ways) {
    QStringList faults;
    int count = 0;
    {
        const std::unique_ptr<QWidget> window = trial.build();
        count = int(targets(window.get()).size());
    }
    tried = count;
    if (count == 0) return {QStringLiteral("no control to try")};
    for (int i = 0; i < count; ++i) {
        QStringList click;
        QString control;
        for (const Way& way : ways) {
            if (trial.observe) trial.observe();
            const std::unique_ptr<QWidget> window = trial.build();
            const QList<Target> all = targets(window.get());
            if (i >= all.size()) {
                faults << QStringLiteral("control %1 is gone in another build").arg(i);
                break;
            }
            const Target& t = all[i];
            control = nameOf(t);
            if (!way.offered(t)) continue;
            t.widget()->setFocus(Qt::TabFocusReason);  // as Tab puts it; the keys need it, and the click gives it
            QStringList seen;
            {
                ModalCloser closer(window.get());
                way.act(t);
                QCoreApplication::processEvents();
                seen = closer.opened;
            }
            // The further effects first: they say best what ran.
            if (trial.observe) seen += trial.observe();
            seen += stateOf(window.get());
            if (click.isEmpty()) click = seen;
            else if (seen != click) faults << control + u' ' + way.name + QStringLiteral(": ") + firstDifference(click, seen);
        }
    }
    return faults;
}

}  // namespace

QStringList waysThatDifferFromAClick(const ToggleTrial& trial) { return waysThatDiffer(trial, tickTargets, toggleWays()); }

QStringList keysThatDifferFromAClick(const ToggleTrial& trial) { return waysThatDiffer(trial, buttonTargets, pressWays()); }

void expectKeysPressAsAClick(const std::vector<NamedTrial>& windows, const std::function<QStringList()>& observe) {
    for (const NamedTrial& w : windows) {
        SCOPED_TRACE(w.name);
        const QStringList faults = keysThatDifferFromAClick({w.build, observe});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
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
