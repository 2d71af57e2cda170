#include "core/combo_accessible.h"

#include "core/read_only_text_accessible.h"

#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace comboaccessible {

namespace {

// The choice of a box that is not editable is also its text, read only:
// the accessibility bus carries no value of a combo box, so that a reader
// read the choice nowhere once the box was named by what it is for (Qt
// names it by its choice on this platform for that reason). An editable
// box's text box is its child.
class ComboBoxAccessible : public QAccessibleWidget, public readonlytext::Interface {
public:
    explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface && !box()->isEditable()) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    using readonlytext::Interface::text;
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The list of choices, then the text box of an editable one.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* edit = box()->isEditable() ? box()->lineEdit() : nullptr;
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y)) return child(1);
        return nullptr;
    }
    // The editable box's text box never takes the focus itself (the box is
    // its proxy), but it is where the typing goes.
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString& action) const override {
        return actionNames().contains(action) ? QComboBox::tr("Open the combo box selection popup") : QString();
    }
    void doAction(const QString& action) override {
        if (!actionNames().contains(action)) return;
        if (box()->view()->isVisible()) box()->hidePopup();
        else box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString readOnlyText() const override { return box()->currentText(); }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String("QComboBox"))
        if (auto* box = qobject_cast<QComboBox*>(object)) return new ComboBoxAccessible(box);
    return nullptr;
}

}  // namespace

void adopt(QComboBox* box) { readonlytext::adopt<ComboBoxAccessible>(box, factory); }

}  // namespace comboaccessible
