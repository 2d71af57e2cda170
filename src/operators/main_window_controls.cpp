/*
 * Finds the main window's controls by object name and reads or changes them, whether each is a
 * widget or a QAction. Every lookup goes through window(), so any call made while no main window
 * is set throws. A missing name or an object of another type also throws AppError rather than
 * returning null. Array elements are children named with an underscore and a number, and
 * elements() gathers them by matching that pattern.
 */
#include "operators/main_window_controls.h"

#include "core/app_error.h"
#include "operators/operator_hooks.h"

#include <QAbstractButton>
#include <QAction>
#include <QMap>
#include <QRegularExpression>
#include <QWidget>

namespace mainwindow {
namespace {
QWidget* window() {
    QWidget* w = mainWindowForGating();
    if (!w) throw AppError(91, QStringLiteral("The main window is not set"));
    return w;
}

// qobject_cast gives null for other types, which is how each accessor picks its widget or action
// branch; the const_cast only serves the cast.
QWidget* asWidget(const QObject* c) { return qobject_cast<QWidget*>(const_cast<QObject*>(c)); }
QAction* asAction(const QObject* c) { return qobject_cast<QAction*>(const_cast<QObject*>(c)); }

[[noreturn]] void notAControl(const QObject* c) {
    throw AppError(438, QStringLiteral("'%1' is neither a control nor a menu entry").arg(c ? c->objectName() : QString()));
}
}  // namespace

QObject* control(const QString& name) {
    QObject* found = window()->findChild<QObject*>(name);
    if (!found) throw AppError(424, QStringLiteral("The main window has no control '%1'").arg(name));
    return found;
}

QObject* element(const QString& array, int index) {
    QObject* found = window()->findChild<QObject*>(array + u'_' + QString::number(index));
    if (!found) throw AppError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
    return found;
}

QList<QObject*> elements(const QString& array, int first) {
    // Escaping keeps any special characters of the array name literal. For array "cmd", "cmd_3"
    // matches, while "cmd_x" and "cmdA_3" do not.
    const QRegularExpression pattern(QStringLiteral("^%1_(\\d+)$").arg(QRegularExpression::escape(array)));
    QMap<int, QObject*> byIndex;
    for (QObject* o : window()->findChildren<QObject*>(pattern)) {
        const int index = pattern.match(o->objectName()).captured(1).toInt();
        // findChildren searches the whole tree, so when a name occurs twice the first object found
        // is kept.
        if (!byIndex.contains(index)) byIndex.insert(index, o);
    }
    if (byIndex.isEmpty()) throw AppError(424, QStringLiteral("The main window has no control array '%1'").arg(array));
    QList<QObject*> from;
    // lowerBound starts at the first number not below `first`. With elements 0, 2 and 5 and first
    // 1, the result is 2 then 5; when none is that high the list is empty, not an error.
    for (auto it = byIndex.lowerBound(first); it != byIndex.end(); ++it) from << it.value();
    return from;
}

bool isEnabled(const QObject* c) {
    // WA_ForceDisabled is set only by the widget's own setEnabled(false), not by a disabled
    // parent.
    if (const QWidget* w = asWidget(c)) return !w->testAttribute(Qt::WA_ForceDisabled);  // its own setting
    if (const QAction* a = asAction(c)) return a->isEnabled();
    notAControl(c);
}

void setEnabled(QObject* c, bool enabled) {
    if (QWidget* w = asWidget(c)) return w->setEnabled(enabled);
    if (QAction* a = asAction(c)) return a->setEnabled(enabled);
    notAControl(c);
}

bool isShown(const QObject* c) {
    // A widget that was never shown or hidden explicitly counts as shown, although isHidden is
    // true before its first show.
    if (const QWidget* w = asWidget(c)) return !w->isHidden() || !w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (const QAction* a = asAction(c)) return a->isVisible();
    notAControl(c);
}

void setShown(QObject* c, bool shown) {
    if (QWidget* w = asWidget(c)) return w->setVisible(shown);
    if (QAction* a = asAction(c)) return a->setVisible(shown);
    notAControl(c);
}

void setCaption(QObject* c, const QString& text) {
    // An "&" of a caption is shown, not taken for a keyboard mnemonic.
    const QString shown = QString(text).replace(u'&', QStringLiteral("&&"));
    if (QAbstractButton* b = qobject_cast<QAbstractButton*>(c)) return b->setText(shown);
    if (QAction* a = asAction(c)) return a->setText(shown);
    // Any other widget takes the text as its window title, with no doubling of "&".
    if (QWidget* w = asWidget(c)) return w->setWindowTitle(text);
    notAControl(c);
}
}  // namespace mainwindow
