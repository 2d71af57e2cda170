/*
 * Checks windows as a screen reader meets them, through Qt's accessibility interfaces. walk
 * gathers input controls from the accessibility tree into ReaderControl entries, each with the
 * role a reader announces and its accessible name. The public checks filter that list for a
 * missing name, one name on two controls, a group part borrowed from an option or from another
 * row's caption, a combo box named by its value, and a date box read as a number. Each check
 * returns one line per fault found, and expectEveryControlNamedOnce runs them all as test
 * expectations.
 */
#include "reader_names.h"

#include "core/reader_names.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QLabel>
#include <QMap>
#include <QWidget>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The roles of the controls that take input, as a reader announces them.
QString inputRole(QAccessible::Role role) {
    // Unlisted roles give an empty string, which walk treats as no input control unless Tab
    // reaches the widget.
    switch (role) {
    case QAccessible::PushButton: return QStringLiteral("button");
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown: return QStringLiteral("menu button");
    case QAccessible::CheckBox: return QStringLiteral("check box");
    case QAccessible::RadioButton: return QStringLiteral("option");
    case QAccessible::EditableText: return QStringLiteral("text");
    case QAccessible::SpinBox: return QStringLiteral("spin box");
    case QAccessible::ComboBox: return QStringLiteral("combo box");
    case QAccessible::Slider: return QStringLiteral("slider");
    case QAccessible::Table: return QStringLiteral("table");
    case QAccessible::List: return QStringLiteral("list");
    case QAccessible::Tree: return QStringLiteral("tree");
    case QAccessible::PageTabList: return QStringLiteral("tab list");
    default: return {};
    }
}

// Combo and spin boxes are listed here too, so their inner parts are never reported as controls of
// their own.
bool containers(QAccessible::Role role) {
    // Their children are cells, items or the parts of one control.
    return role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::PageTabList ||
           role == QAccessible::ComboBox || role == QAccessible::SpinBox || role == QAccessible::ScrollBar;
}

void walk(QAccessibleInterface* node, bool shownOnly, QList<ReaderControl>& out, bool root = false) {
    // A missing or invalid node ends this branch without a report.
    if (!node || !node->isValid()) return;
    auto* widget = qobject_cast<QWidget*>(node->object());
    // With shownOnly, a hidden widget cuts off its whole subtree. Nodes without a widget are
    // always descended into.
    if (shownOnly && widget && widget->isHidden() && !root) return;  // the window itself may not be on screen
    QString role = inputRole(node->role());
    // Any other control that Tab stops at takes input too (the session
    // chart, which scrolls by the keys, was met as a nameless stop).
    if (role.isEmpty() && widget && !root && (widget->focusPolicy() & Qt::TabFocus) &&
        !containers(node->role()))
        role = QStringLiteral("pane");
    // A text a reader can only read and never reach (a tip drawn in a box)
    // takes no input.
    const bool unreachable = node->role() == QAccessible::EditableText && node->state().readOnly && !node->state().focusable;
    // A node without a widget is never reported, though its children are still walked.
    if (!role.isEmpty() && widget && !unreachable) {
        out << ReaderControl{widget, role, node->text(QAccessible::Name)};
    }
    // A container is itself reported, but its children are not visited.
    if (containers(node->role())) return;
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), shownOnly, out);
}

// The group of a name said "name (group)", empty without one.
QString groupSaid(const QString& name) {
    // Needs text, a space, then a bracketed part with no inner brackets. For example, "Delete
    // (Tariffs)" gives "Tariffs", while "Delete" and "(Tariffs)" give empty.
    static const QRegularExpression grouped(QStringLiteral("^(.+) \\(([^()]+)\\)$"));
    const QRegularExpressionMatch m = grouped.match(name.trimmed());
    return m.hasMatch() ? m.captured(2) : QString();
}

QList<ReaderControl> controls(QWidget* root, bool shownOnly) {
    QList<ReaderControl> out;
    // Only the root may be hidden and still be walked.
    walk(QAccessible::queryAccessibleInterface(root), shownOnly, out, true);
    return out;
}
}  // namespace

QString ReaderControl::where() const { return widget->objectName() + QStringLiteral(" (") + role + u')'; }

// Hidden controls are included; each caller filters as it needs.
QList<ReaderControl> readerControls(QWidget* root) { return controls(root, false); }

QStringList unnamedControls(QWidget* root) {
    QStringList out;
    // A control the window hides by itself is not met; one in a hidden
    // frame or page is, once that is shown.
    for (const ReaderControl& c : readerControls(root))
        if (c.name.trimmed().isEmpty() && !c.widget->isHidden()) out << c.where();
    return out;
}

QStringList namesSaidTwice(QWidget* root, const QStringList& alike) {
    QMap<QString, QList<ReaderControl>> said;
    // Only shown controls are used, and names are compared trimmed, so "Save" and "Save " count as
    // the same name said twice.
    for (const ReaderControl& c : controls(root, true))
        if (!c.name.trimmed().isEmpty()) said[c.name.trimmed()] << c;
    QStringList out;
    for (auto it = said.cbegin(); it != said.cend(); ++it) {
        const QList<ReaderControl>& same = it.value();
        // Names in alike may repeat. Any other repeated name gives one line listing every control
        // that says it, such as "Save: saveA (button), saveB (button)".
        if (same.size() < 2 || alike.contains(it.key())) continue;
        QStringList where;
        for (const ReaderControl& c : same) where << c.where();
        out << it.key() + QStringLiteral(": ") + where.join(QStringLiteral(", "));
    }
    return out;
}

QStringList captionsSaidTwice(QWidget* root) {
    QMap<QString, QStringList> said;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Only shown labels whose window is root count; labels in separate windows under it are
        // left out.
        if (label->isHidden() || label->window() != root) continue;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        const QString name = read ? read->text(QAccessible::Name).trimmed() : QString();
        // Only names ending in a colon are treated as captions. Each caption held by more than one
        // label gives a line of their object names.
        if (name.endsWith(u':')) said[name] << label->objectName();
    }
    QStringList out;
    for (auto it = said.cbegin(); it != said.cend(); ++it)
        if (it.value().size() > 1) out << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return out;
}

QStringList buttonsGroupedByAChoice(QWidget* root) {
    const QList<ReaderControl> all = readerControls(root);
    QStringList out;
    for (const ReaderControl& c : all) {
        const QString group = groupSaid(c.name);
        // Only buttons whose name has a group part are checked.
        if (c.role != "button" || group.isEmpty()) continue;
        // A check box or option beside it: one of the same frame.
        const bool beside = std::any_of(all.begin(), all.end(), [&](const ReaderControl& other) {
            // The group must equal the trimmed name of a check box or option with the same parent
            // widget as the button.
            return (other.role == "check box" || other.role == "option") &&
                   other.widget->parentWidget() == c.widget->parentWidget() &&
                   other.name.trimmed() == group;
        });
        if (beside) out << c.where() + QStringLiteral(": ") + c.name;
    }
    return out;
}

QStringList buttonsGroupedByAnotherRowsCaption(QWidget* root) {
    const QList<ReaderControl> all = readerControls(root);
    // Rectangles are mapped into root's coordinates, so widgets under different parents are
    // compared on one grid.
    const auto place = [root](const QWidget* w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); };
    // Two rectangles share a line when their vertical spans overlap, edges included.
    const auto sameLine = [](const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); };
    QStringList out;
    for (const ReaderControl& c : all) {
        const QString group = groupSaid(c.name);
        if (c.role != "button" || group.isEmpty()) continue;
        for (const QLabel* label : root->findChildren<QLabel*>()) {
            // Only shown labels whose text, passed through funReaderName, equals the group are
            // considered.
            if (label->isHidden() || modGlobalFunctions::funReaderName(label->text()) != group) continue;
            const QRect at = place(label);
            // A caption on the button's own line belongs to its row and is accepted.
            if (sameLine(at, place(c.widget))) continue;
            // The caption of a row: a control stands right of it on its line.
            const bool names = std::any_of(all.begin(), all.end(), [&](const ReaderControl& other) {
                const QRect o = place(other.widget);
                return other.widget != c.widget && other.widget->parentWidget() == label->parentWidget() && sameLine(o, at) &&
                       o.left() > at.left();
            });
            // One matching caption is enough; the button is reported once.
            if (names) {
                out << c.where() + QStringLiteral(": ") + c.name;
                break;
            }
        }
    }
    return out;
}

QStringList comboBoxesNamedByTheirValue(QWidget* root) {
    QStringList out;
    for (const ReaderControl& c : readerControls(root)) {
        const auto* box = qobject_cast<QComboBox*>(c.widget);
        // Only a non-empty current text is compared, trimmed on both sides.
        if (box && !box->currentText().isEmpty() && c.name.trimmed() == box->currentText().trimmed())
            out << c.where() + QStringLiteral(": ") + c.name;
    }
    return out;
}

QStringList dateBoxesReadAsNumbers(QWidget* root) {
    QStringList out;
    for (const ReaderControl& c : readerControls(root)) {
        const auto* box = qobject_cast<QDateTimeEdit*>(c.widget);
        if (!box) continue;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(c.widget);
        const QString value = read->text(QAccessible::Value);
        // A box is reported when it offers a value interface, or when its accessible value differs
        // from the text it shows. The line carries the current value, or else the accessible
        // value.
        if (read->valueInterface() || value != box->text())
            out << c.where() + QStringLiteral(": ") +
                       (read->valueInterface() ? read->valueInterface()->currentValue().toString() : value);
    }
    return out;
}

QStringList readerTexts(QWidget* root) {
    QStringList out;
    // The walk goes through std::function so the lambda can call itself. Unlike walk, it skips
    // every hidden widget except root, and it keeps only static texts with a non-empty name.
    const std::function<void(QAccessibleInterface*)> walkTexts = [&](QAccessibleInterface* node) {
        if (!node || !node->isValid()) return;
        auto* widget = qobject_cast<QWidget*>(node->object());
        if (widget && widget != root && widget->isHidden()) return;
        if (node->role() == QAccessible::StaticText) {
            const QString name = node->text(QAccessible::Name).trimmed();
            if (!name.isEmpty()) out << name;
        }
        if (containers(node->role())) return;
        for (int i = 0; i < node->childCount(); ++i) walkTexts(node->child(i));
    };
    walkTexts(QAccessible::queryAccessibleInterface(root));
    return out;
}

QList<int> readerSelectedRows(QWidget* table) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface* t = read ? read->tableInterface() : nullptr;
    // Empty when the widget has no accessibility interface or is not a table.
    return t ? t->selectedRows() : QList<int>{};
}

void expectEveryControlNamedOnce(QWidget* window, const QStringList& alike) {
    // Setting READER_DUMP prints every control of the window with its name before the checks run.
    if (qEnvironmentVariableIsSet("READER_DUMP"))
        for (const ReaderControl& c : readerControls(window)) qInfo().noquote() << "  " << c.where() << "=" << c.name;
    // All six checks run before any expectation, so one failing check does not hide the others.
    const QStringList unnamed = unnamedControls(window), twice = namesSaidTwice(window, alike),
                      fromChoice = buttonsGroupedByAChoice(window), byValue = comboBoxesNamedByTheirValue(window),
                      fromRow = buttonsGroupedByAnotherRowsCaption(window), numbers = dateBoxesReadAsNumbers(window);
    EXPECT_TRUE(unnamed.isEmpty()) << "unnamed:\n  " << unnamed.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(twice.isEmpty()) << "said twice:\n  " << twice.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(fromChoice.isEmpty()) << "buttons said with an option's caption as their group:\n  "
                                      << fromChoice.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(byValue.isEmpty()) << "combo boxes named by their value:\n  " << byValue.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(fromRow.isEmpty()) << "buttons said with the caption of another row as their group:\n  "
                                   << fromRow.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(numbers.isEmpty()) << "date or time boxes read as numbers:\n  " << numbers.join(QStringLiteral("\n  ")).toStdString();
}
