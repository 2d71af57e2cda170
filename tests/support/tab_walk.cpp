#include "tab_walk.h"

#include "core/tab_order.h"
#include "core/up_down.h"
#include "focus_notices.h"
#include "reader_names.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDebug>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
QString describe(const QWidget* w) {
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!w->accessibleName().isEmpty()) name += QStringLiteral(" \"") + w->accessibleName() + u'"';
    else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) name += QStringLiteral(" \"") + b->text() + u'"';
    return name;
}

QRect placeIn(const QWidget* w, const QWidget* window) { return {w->mapTo(window, QPoint(0, 0)), w->size()}; }

// `b` comes after `a` in reading order: further right on the same line, on a
// line below, or at the top of a column to the right.
bool readsAfter(const QRect& a, const QRect& b) {
    constexpr int kTouch = 2;
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    if (overlap > std::min(a.height(), b.height()) / 2) return b.center().x() > a.center().x();
    if (b.center().y() > a.center().y()) return true;
    return b.left() >= a.right() - kTouch;
}

QWidget* focusIn(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : nullptr;
}

// The presses Tab takes to leave a control: one, but for a time or date,
// whose parts (hours, minutes, ...) Tab walks first, as Qt has it.
int partsOf(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* e = qobject_cast<const QDateTimeEdit*>(w)) return std::max(1, e->sectionCount());
    return 1;
}

void pressTab(QWidget* window, Qt::Key key = Qt::Key_Tab) {
    QWidget* focus = focusIn(window);
    QTest::keyClick(focus ? focus : window, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
}

// Presses `key` (Tab or Shift+Tab) until the focus comes back to a control it left.
TabWalk walkBy(QWidget* window, Qt::Key key) {
    taborder::install();
    if (!window->isVisible()) window->show();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window, 2000);
    }
    QCoreApplication::processEvents();
    TabWalk walk;
    // Into the window's Tab order, wherever the focus was put by code.
    pressTab(window, key);
    QList<QWidget*> met;
    int within = 1;  // presses the focus stayed in its control
    for (int press = 0; press < 1000; ++press) {
        QWidget* focus = focusIn(window);
        if (!focus) break;
        if (const qsizetype seen = met.indexOf(focus); seen >= 0) {
            if (seen == met.size() - 1) {
                if (within++ < partsOf(focus)) {
                    pressTab(window, key);
                    continue;
                }
                walk.stuck = describe(focus);
            }
            walk.cycle = met.mid(seen);
            break;
        }
        met << focus;
        within = 1;
        pressTab(window, key);
    }
    return walk;
}

// `b` is the ring `a` walked the other way round.
bool reverseRing(const QList<QWidget*>& a, const QList<QWidget*>& b) {
    if (a.size() != b.size()) return false;
    if (a.isEmpty()) return true;
    const qsizetype start = b.indexOf(a.first());
    if (start < 0) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[((start - i) % b.size() + b.size()) % b.size()]) return false;
    return true;
}
}  // namespace

TabWalk walkByTab(QWidget* window) { return walkBy(window, Qt::Key_Tab); }

TabWalk walkByShiftTab(QWidget* window) { return walkBy(window, Qt::Key_Backtab); }

bool tabTo(QWidget* window, QWidget* target) {
    for (int press = 0; press < 200 && QApplication::focusWidget() != target; ++press)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// A spinner beside a text box (the nearest widget left of it on its line):
// the box takes the Up and Down keys, and its arrows need no Tab stop.
bool besideATextBox(const UpDown* arrows) {
    const QRect at = arrows->geometry();
    const QWidget* nearest = nullptr;
    for (const QObject* o : arrows->parentWidget()->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w == arrows || w->isHidden() || w->isWindow()) continue;
        const QRect r = w->geometry();
        if (r.right() > at.left() + 2 || r.top() > at.center().y() || r.bottom() < at.center().y()) continue;
        if (!nearest || r.right() > nearest->geometry().right()) nearest = w;
    }
    return qobject_cast<const QLineEdit*>(nearest);
}

// The set of options `w` belongs to, itself alone when it is none: a set is
// one Tab stop, at its chosen option; the arrow keys choose another.
QList<QWidget*> optionSet(QWidget* w) {
    auto* option = qobject_cast<QRadioButton*>(w);
    if (!option) return {w};
    QList<QWidget*> set;
    if (QButtonGroup* group = option->group(); group && group->exclusive()) {
        for (QAbstractButton* b : group->buttons()) set << b;
    } else if (option->autoExclusive()) {
        for (QRadioButton* b : option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (b->autoExclusive() && !b->group()) set << b;
    }
    return set.isEmpty() ? QList<QWidget*>{w} : set;
}

// The option of `set` Tab must stop at: the chosen one, where one is chosen
// and takes the focus; nullptr when any may be the stop.
QWidget* chosenOption(const QList<QWidget*>& set, QWidget* window) {
    for (QWidget* w : set)
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isChecked() && b->isEnabled() && b->isVisibleTo(window)) return w;
    return nullptr;
}

QStringList tabFaults(QWidget* window) {
    const TabWalk walk = walkByTab(window);
    QStringList faults;
    // A window of one control keeps the focus in it.
    const QList<QWidget*> order = taborder::readingOrder(window);
    const auto stops = std::count_if(order.begin(), order.end(), [window](QWidget* w) { return w->isVisibleTo(window) && w->isEnabled(); });
    if (!walk.stuck.isEmpty() && stops > 1) faults << QStringLiteral("Tab stays in ") + walk.stuck;
    // Shift+Tab walks the same round back.
    const TabWalk shifted = walkByShiftTab(window);
    if (!shifted.stuck.isEmpty() && stops > 1) faults << QStringLiteral("Shift+Tab stays in ") + shifted.stuck;
    else if (!reverseRing(walk.cycle, shifted.cycle)) {
        QStringList forth, backwards;
        for (QWidget* w : walk.cycle) forth << describe(w);
        for (QWidget* w : shifted.cycle) backwards << describe(w);
        faults << QStringLiteral("Shift+Tab walks another round than Tab backwards:\n    Tab: ") + forth.join(QStringLiteral(", ")) +
                      QStringLiteral("\n    Shift+Tab: ") + backwards.join(QStringLiteral(", "));
    }
    if (qEnvironmentVariableIsSet("TAB_DUMP"))
        for (QWidget* w : walk.cycle) qInfo().noquote() << "  " << describe(w) << placeIn(w, window);
    // Every control the mouse reaches, once a round.
    for (const ReaderControl& c : readerControls(window)) {
        if (c.widget->window() != window || !c.widget->isVisibleTo(window) || !c.widget->isEnabled()) continue;
        if (auto* arrows = qobject_cast<UpDown*>(c.widget->parentWidget()); arrows && !arrows->buddy() && besideATextBox(arrows))
            continue;
        const QList<QWidget*> set = optionSet(c.widget);
        const auto within = [&](QWidget* w) {
            return std::any_of(set.begin(), set.end(), [w](QWidget* member) { return w == member || member->isAncestorOf(w); });
        };
        const auto times = std::count_if(walk.cycle.begin(), walk.cycle.end(), within);
        if (times != 1)
            faults << QStringLiteral("reached %1 times a round: ").arg(times) + describe(c.widget) + QStringLiteral(" (") + c.role + u')';
        else if (QWidget* chosen = chosenOption(set, window); chosen && c.widget == chosen && !walk.cycle.contains(chosen))
            faults << QStringLiteral("Tab stops at another option than the chosen one: ") + describe(chosen);
    }
    // In reading order: one step back a round, from the last to the first.
    QStringList back;
    for (qsizetype i = 0; i < walk.cycle.size() && walk.cycle.size() > 1; ++i) {
        QWidget* a = walk.cycle[i];
        QWidget* b = walk.cycle[(i + 1) % walk.cycle.size()];
        if (!readsAfter(placeIn(a, window), placeIn(b, window))) back << describe(a) + QStringLiteral(" -> ") + describe(b);
    }
    if (back.size() > 1) faults << QStringLiteral("against the reading order (one is the round's end):\n    ") + back.join(QStringLiteral("\n    "));
    return faults;
}

void expectTabWalksInReadingOrder(QWidget* window) {
    const QStringList faults = tabFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

QStringList modalWindowFaults(const std::function<void()>& opens) {
    QStringList faults;
    bool met = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (met || !modal || !modal->isVisible()) return;
        met = true;
        poll.stop();
        faults << tabFaults(modal) << unnamedControls(modal) << namesSaidTwice(modal) << comboBoxesNamedByTheirValue(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
    poll.start(10);
    opens();
    if (!met) faults << QStringLiteral("no modal window showed");
    return faults;
}

QStringList menuButtonReaderFaults(QAbstractButton* button, QMenu* menu, QWidget* elsewhere) {
    QStringList faults;
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
    QAccessibleActionInterface* actions = read ? read->actionInterface() : nullptr;
    elsewhere->setFocus();
    if (QApplication::focusWidget() != elsewhere) faults << QStringLiteral("the focus could not be put elsewhere first");
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()))
        faults << QStringLiteral("no focus command among ") + (actions ? actions->actionNames().join(u',') : QString());
    else actions->doAction(QAccessibleActionInterface::setFocusAction());
    if (QApplication::focusWidget() != button) faults << QStringLiteral("its focus command left the focus elsewhere");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    if (!menu->isVisible()) return faults << QStringLiteral("Space opened no menu");
    const ToldNotices reader;
    QTest::keyClick(menu, Qt::Key_Escape);
    if (menu->isVisible()) faults << QStringLiteral("Escape left the menu open");
    if (QApplication::focusWidget() != button) faults << QStringLiteral("the focus is not back on the button");
    if (!reader.told().contains(ToldNotices::Told(QAccessible::Focus, button)))
        faults << QStringLiteral("the reader was not told the focus is on the button again");
    return faults;
}

QList<std::pair<QString, std::function<void()>>> waysToOpenAMenuButton(QAbstractButton* b) {
    const auto action = [b](const QString& name) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(b);
        if (read && read->actionInterface()) read->actionInterface()->doAction(name);
    };
    return {{QStringLiteral("Space"), [b] { QTest::keyClick(b, Qt::Key_Space); }},
            {QStringLiteral("Return"), [b] { QTest::keyClick(b, Qt::Key_Return); }},
            {QStringLiteral("Enter"), [b] { QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier); }},
            {QStringLiteral("the Menu key"), [b] { QTest::keyClick(b, Qt::Key_Menu); }},
            {QStringLiteral("Shift+F10"), [b] { QTest::keyClick(b, Qt::Key_F10, Qt::ShiftModifier); }},
            {QStringLiteral("the reader's press"), [action] { action(QAccessibleActionInterface::pressAction()); }},
            {QStringLiteral("the reader's show-menu"), [action] { action(QAccessibleActionInterface::showMenuAction()); }}};
}
