#include "core/reader_names.h"

#include "core/button_keys.h"
#include "core/combo_accessible.h"
#include "core/date_time_accessible.h"
#include "core/resources.h"
#include "core/time_box.h"
#include "core/toggle_accessible.h"
#include "core/up_down.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

namespace {
constexpr char kOwnName[] = "readerOwnName";  // the name this helper gave
constexpr char kValueLabel[] = "readerValueLabel";
constexpr char kGroupTitle[] = "readerGroupTitle";
constexpr char kCaption[] = "readerCaption";

// The words said after the name of a pair of arrows, in the window's language.
struct ArrowWords {
    qint32 up, down;
};
ArrowWords arrowWords{11100, 11101};

bool isControl(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QHeaderView*>(w)) return false;
    // A spinner that shows its value in a label is the control; beside a
    // text box its arrows are buttons of their own.
    if (auto* spinner = qobject_cast<const UpDown*>(w)) return spinner->buddy() != nullptr;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

// A control of the window itself, not a part Qt builds into another control
// (a spin box's text, a tab strip's scroll buttons, a list's header).
bool ownControl(const QWidget* w, const QWidget* window) {
    if (w->window() != window || !isControl(w)) return false;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (isControl(p) || qobject_cast<const QTabBar*>(p)) return false;
    return true;
}

// A label that may name the control beside it: one with a text that names
// no other control.
bool usableLabel(const QWidget* w, const QWidget* control = nullptr) {
    const auto* l = qobject_cast<const QLabel*>(w);
    return l && !l->text().trimmed().isEmpty() && (!l->buddy() || l->buddy() == control);
}

// Passed over when looking for what stands before a control: hidden widgets
// and the labels that show a value.
bool passedOver(const QWidget* w) { return w->isHidden() || w->isWindow() || w->property(kValueLabel).toBool(); }

// Nothing but `item` is shown in its row of `grid`.
bool aloneInItsRow(QGridLayout* grid, QLayoutItem* item) {
    int row, column, rows, columns;
    grid->getItemPosition(grid->indexOf(item), &row, &column, &rows, &columns);
    for (int i = 0; i < grid->count(); ++i) {
        int r, c, rs, cs;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        if (grid->itemAt(i) != item && r <= row && row < r + rs && !grid->itemAt(i)->isEmpty()) return false;
    }
    return true;
}

// The nearest widget before an item of a layout (to its left in its row, or
// over it in a column); nullptr with `more` set when nothing stands before it
// in this layout (the caller looks in the layout around it).
QWidget* beforeItem(QLayout* host, int index, bool& more) {
    more = false;
    const auto judge = [](QLayoutItem* item, QWidget*& found) {
        if (QWidget* w = item->widget()) {
            if (passedOver(w)) return false;
            found = w;
            return true;
        }
        return item->layout() != nullptr;  // a row of its own: stop, nothing found
    };
    QList<QLayoutItem*> before;
    bool first = true;  // the first row of its layout: the layout around it may hold its caption
    if (auto* grid = qobject_cast<QGridLayout*>(host)) {
        int row, column, rows, columns;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        first = row == 0;
        QList<std::pair<int, QLayoutItem*>> left;
        for (int i = 0; i < grid->count(); ++i) {
            int r, c, rs, cs;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            if (i != index && r <= row && row < r + rs && c + cs <= column) left << std::pair{c + cs, grid->itemAt(i)};
        }
        std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& item : left) before << item.second;
        // First in its row: the caption over it, where one stands there
        // alone in its row (one with a control beside it names that one).
        if (left.isEmpty() && row > 0)
            if (QLayoutItem* over = grid->itemAtPosition(row - 1, column); over && over->widget())
                if (auto* w = over->widget(); (qobject_cast<QLabel*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) &&
                                              aloneInItsRow(grid, over))
                    before << over;
    } else {
        for (int i = index - 1; i >= 0; --i) before << host->itemAt(i);
    }
    for (QLayoutItem* item : before) {
        QWidget* found = nullptr;
        if (judge(item, found)) return found;
    }
    more = first;
    return nullptr;
}

bool findInLayout(QLayout* layout, const QWidget* control, QLayout*& host, int& index) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == control) {
            host = layout;
            index = i;
            return true;
        }
        if (item->layout() && findInLayout(item->layout(), control, host, index)) return true;
    }
    return false;
}

QWidget* beforeInLayout(QLayout* top, QLayout* host, int index) {
    for (;;) {
        bool more = false;
        if (QWidget* w = beforeItem(host, index, more)) return w;
        if (!more || host == top) return nullptr;
        // Nothing before it in its own row: look before that row's place in the layout around it.
        auto* outer = qobject_cast<QLayout*>(host->parent());
        if (!outer) return nullptr;
        index = -1;
        for (int i = 0; i < outer->count() && index < 0; ++i)
            if (outer->itemAt(i)->layout() == host) index = i;
        if (index < 0) return nullptr;
        host = outer;
    }
}

// A control placed by its rectangle: the nearest widget left of it on its
// line, else a label just over it.
QWidget* beforeByPlace(const QWidget* control) {
    const QRect c = control->geometry();
    const QObjectList siblings = control->parentWidget()->children();
    QWidget* best = nullptr;
    for (QObject* o : siblings) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == control || passedOver(w) || !(usableLabel(w) || isControl(w))) continue;
        const QRect r = w->geometry();
        const int middle = r.center().y();
        if (middle < c.top() || middle > c.bottom() || r.right() > c.left() + 2) continue;
        if (!best || r.right() > best->geometry().right()) best = w;
    }
    if (best) return best;
    for (QObject* o : siblings) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == control || passedOver(w) || !usableLabel(w)) continue;
        const QRect r = w->geometry();
        if (r.bottom() <= c.top() + 2 && c.top() - r.bottom() <= c.height() && std::abs(r.left() - c.left()) <= 8) return w;
    }
    return nullptr;
}

QWidget* widgetBefore(const QWidget* control) {
    QWidget* parent = control->parentWidget();
    if (!parent) return nullptr;
    QLayout* host = nullptr;
    int index = -1;
    if (parent->layout() && findInLayout(parent->layout(), control, host, index))
        return beforeInLayout(parent->layout(), host, index);
    return beforeByPlace(control);
}

QString spokenNow(QWidget* control) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
    return read ? read->text(QAccessible::Name).trimmed() : QString();
}

QString nameAround(QWidget* control, QWidget** owner = nullptr);
QString groupTitle(const QWidget* control, const QWidget* window);

// What a reader says for a control as it stands.
QString nameOf(QWidget* control) {
    if (!control->accessibleName().isEmpty()) return control->accessibleName();
    if (!qobject_cast<QComboBox*>(control)) {
        const QString spoken = spokenNow(control);
        if (!spoken.isEmpty()) return spoken;
    }
    return nameAround(control);
}

// The name from the texts around the control: the label before it (or the
// option that a box belongs to), else its tool tip; a pair of arrows says the
// name of what they step.
QString nameAround(QWidget* control, QWidget** owner) {
    const QString caption = control->property(kCaption).toString();
    if (!caption.isEmpty()) return caption;
    // A button says what it does: its tip before the label beside it.
    const bool button = qobject_cast<QAbstractButton*>(control);
    if (button && !control->toolTip().trimmed().isEmpty()) return modGlobalFunctions::funReaderName(control->toolTip());
    QWidget* before = widgetBefore(control);
    if (before && usableLabel(before, control)) {
        auto* label = static_cast<QLabel*>(before);
        // The label names the combo box as its buddy too (a reader's
        // "labelled by").
        if (qobject_cast<QComboBox*>(control) && label->parentWidget() == control->parentWidget()) label->setBuddy(control);
        return modGlobalFunctions::funReaderName(label->text());
    }
    // A spin box standing after a text box is that box's pair of arrows.
    if (qobject_cast<QAbstractSpinBox*>(control) && qobject_cast<QLineEdit*>(before)) {
        const QString name = nameOf(before);
        if (!name.isEmpty())
            return name + u' ' + modFunctions::funLoadResString(arrowWords.up) + u'/' +
                   modFunctions::funLoadResString(arrowWords.down);
    }
    if (!button && before && (qobject_cast<QRadioButton*>(before) || qobject_cast<QCheckBox*>(before))) {
        if (owner) *owner = before;  // the box belongs to the option
        // Its own tip says what it holds; else it says the option's name.
        if (!control->toolTip().trimmed().isEmpty()) return modGlobalFunctions::funReaderName(control->toolTip());
        return modGlobalFunctions::funReaderName(static_cast<QAbstractButton*>(before)->text());
    }
    if (!control->toolTip().trimmed().isEmpty()) return modGlobalFunctions::funReaderName(control->toolTip());
    // A list or table alone in its frame reads as its group's title.
    if (qobject_cast<QAbstractItemView*>(control)) {
        const QString title = groupTitle(control, control->window());
        if (!title.isEmpty()) return title;
    }
    auto* arrow = qobject_cast<QToolButton*>(control);
    QWidget* stepped = control->parentWidget();
    if (arrow && arrow->arrowType() != Qt::NoArrow && stepped && !isControl(stepped)) {
        // The arrows step the box before them, else what their own label says.
        QWidget* box = widgetBefore(stepped);
        QString name;
        if (box && isControl(box)) name = nameOf(box);
        if (name.isEmpty()) name = nameAround(stepped);
        if (name.isEmpty()) return {};
        const bool up = arrow->arrowType() == Qt::UpArrow || arrow->arrowType() == Qt::RightArrow;
        return name + u' ' + modFunctions::funLoadResString(up ? arrowWords.up : arrowWords.down);
    }
    return {};
}

// What tells a control apart from another saying the same name: the group
// it stands in, else its row's caption or the box it serves.
QString groupTitle(const QWidget* control, const QWidget* window) {
    for (const QWidget* p = control->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto* title = qobject_cast<QLabel*>(p->property(kGroupTitle).value<QObject*>()))
            return modGlobalFunctions::funReaderName(title->text());
        if (auto* box = qobject_cast<const QGroupBox*>(p); box && !box->title().trimmed().isEmpty())
            return modGlobalFunctions::funReaderName(box->title());
    }
    return {};
}

// Two controls a reader never meets at once: each stands in a hidden frame
// or page that the other is not in (two pages of a dialog, say).
bool apart(const QWidget* a, const QWidget* b, const QWidget* window) {
    const auto hiddenWithout = [window](const QWidget* c, const QWidget* other) {
        for (const QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
            if (p->isHidden() && !p->isAncestorOf(other)) return true;
        return false;
    };
    return hiddenWithout(a, b) && hiddenWithout(b, a);
}

// A box a control may serve: one a reader types or chooses in.
bool isBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// What a control stands under: the caption of its row, or the box it
// stands beside and acts on (buttons beside one box, browse, open, preview,
// say the box's name). A check box, an option or a button before it is a
// neighbour, never its group: the workstation's commands once said the check
// box closing their row.
QString rowOrBox(QWidget* control) {
    QWidget* before = widgetBefore(control);
    for (int passed = 0; before && passed < 16 && (qobject_cast<QPushButton*>(before) || qobject_cast<QToolButton*>(before)); ++passed)
        before = widgetBefore(before);
    if (!before) return {};
    if (usableLabel(before)) return modGlobalFunctions::funReaderName(static_cast<QLabel*>(before)->text());
    return isBox(before) ? nameOf(before) : QString();
}
}  // namespace

namespace modGlobalFunctions {

QString funReaderName(const QString& caption) {
    QString name;
    name.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&&" is an "&" shown; a single "&" only marks the access key.
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') name += caption[++i];
            continue;
        }
        name += caption[i];
    }
    name = name.simplified();
    while (name.endsWith(u':')) name = name.chopped(1).trimmed();
    return name;
}

QString funNameInGroup(const QString& name, const QString& group) { return name + QStringLiteral(" (") + group + u')'; }

QString funTableName(const QString& caption, qint32 form) { return modFunctions::funLoadResString(form, funReaderName(caption)); }

void subMarkValueLabel(QLabel* label) { label->setProperty(kValueLabel, true); }

void subSetGroupTitle(QWidget* frame, QLabel* title) { frame->setProperty(kGroupTitle, QVariant::fromValue<QObject*>(title)); }

void subSetReaderCaption(QWidget* control, const QString& caption) { control->setProperty(kCaption, funReaderName(caption)); }

void subNameControls(QWidget* window, qint32 arrowUp, qint32 arrowDown) {
    if (!window) return;
    toggleaccessible::install();  // a reader's Toggle clicks the window's check boxes and options
    buttonkeys::install();        // Return presses the focused button
    arrowWords = {arrowUp, arrowDown};
    struct Named {
        QWidget* control;
        QString name;
        bool own;
        QWidget* owner = nullptr;  // the option whose name a box says
    };
    QList<Named> named;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!ownControl(control, window)) continue;
        if (auto* box = qobject_cast<QComboBox*>(control)) comboaccessible::adopt(box);
        if (auto* box = qobject_cast<QDateTimeEdit*>(control)) datetimeaccessible::adopt(box);
        if (auto* box = qobject_cast<QTimeEdit*>(control); timebox::adopted(box))
            box->setAccessibleDescription(modFunctions::funLoadResString(11210));
        const QString given = control->accessibleName();
        const bool ownBefore = !given.isEmpty() && control->property(kOwnName).toString() == given;
        if (!given.isEmpty() && !ownBefore) {
            named << Named{control, given, false};  // the window's own name stays
            continue;
        }
        if (ownBefore) control->setAccessibleName({});
        control->setProperty(kOwnName, {});
        // A combo box is named anew from the label before it, not from the
        // label an earlier naming made its buddy.
        QString name = qobject_cast<QComboBox*>(control) ? QString() : spokenNow(control);
        const bool own = name.isEmpty();
        QWidget* owner = nullptr;
        if (own) name = nameAround(control, &owner);
        named << Named{control, name, own, owner};
        if (own && !name.isEmpty()) {
            control->setAccessibleName(name);
            control->setProperty(kOwnName, name);
        }
    }
    // Controls that would say one name say also their group, where the
    // groups tell them apart.
    QHash<QString, QList<int>> byName;
    for (int i = 0; i < named.size(); ++i)
        if (!named[i].name.isEmpty()) byName[named[i].name] << i;
    for (QList<int> same : std::as_const(byName)) {
        // A box saying the name of the option it belongs to is no second one.
        QSet<QWidget*> sayers;
        for (int i : same) sayers << named[i].control;
        same.removeIf([&](int i) { return named[i].owner && sayers.contains(named[i].owner); });
        // Only those a reader meets together with another of them.
        same.removeIf([&](int i) {
            return std::all_of(same.begin(), same.end(), [&](int j) {
                return i == j || apart(named[i].control, named[j].control, window);
            });
        });
        if (same.size() < 2) continue;
        // The group tells them apart, else the row or box of each, else both.
        QStringList groups, rows, both;
        for (int i : same) {
            groups << groupTitle(named[i].control, window);
            rows << rowOrBox(named[i].control);
            QStringList parts{groups.last(), rows.last()};
            parts.removeAll(QString());
            both << parts.join(QStringLiteral(", "));
        }
        const auto distinct = [](const QStringList& l) { return QSet<QString>(l.begin(), l.end()).size() == l.size(); };
        const auto some = [](const QStringList& l) { return QSet<QString>(l.begin(), l.end()).size() > 1; };
        if (!distinct(groups)) {
            if (distinct(rows)) groups = rows;
            else if (distinct(both) || !some(groups)) groups = both;
        }
        if (!some(groups)) continue;
        for (qsizetype k = 0; k < same.size(); ++k) {
            Named& n = named[same[k]];
            if (groups[k].isEmpty() || (!n.own && n.control->property(kOwnName).isNull() && !n.control->accessibleName().isEmpty()))
                continue;  // a name the window set stays as it is
            const QString name = funNameInGroup(n.name, groups[k]);
            n.control->setAccessibleName(name);
            n.control->setProperty(kOwnName, name);
        }
    }
}

}  // namespace modGlobalFunctions
