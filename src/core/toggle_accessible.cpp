#include "core/toggle_accessible.h"

#include "core/list_rows.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace toggleaccessible {

namespace {

// The caption without its mnemonic marks ("&&" is one "&").
QString withoutMarks(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

class ToggleAccessible : public QAccessibleWidget {
public:
    ToggleAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text t) const override {
        QString said;
        if (t == QAccessible::Name) {
            said = widget()->accessibleName();
            if (said.isEmpty()) said = withoutMarks(button()->text());
        } else if (t == QAccessible::Accelerator) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(button()->text());
            if (!mnemonic.isEmpty()) said = mnemonic.toString(QKeySequence::NativeText);
        }
        return said.isEmpty() ? QAccessibleWidget::text(t) : said;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        if (const auto* box = qobject_cast<const QCheckBox*>(button()); box && box->checkState() == Qt::PartiallyChecked)
            s.checkStateMixed = true;
        s.pressed = button()->isDown();
        if (const auto* push = qobject_cast<const QPushButton*>(button()); push && push->isDefault()) s.defaultButton = true;
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            if (button()->isCheckable()) names << toggleAction();
            if (role() != QAccessible::RadioButton) names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    // Toggle and Press are a click: the focus goes to the control where a
    // click gives it, the tick changes and the command that goes with it
    // runs, as for the mouse and Space.
    void doAction(const QString& action) override {
        if (!widget()->isEnabled()) return;
        if (action == pressAction() || (action == toggleAction() && button()->isCheckable())) {
            if (button()->focusPolicy() & Qt::ClickFocus) button()->setFocus(Qt::MouseFocusReason);
            button()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button) return nullptr;
    if (key == QLatin1String("QCheckBox")) return new ToggleAccessible(button, QAccessible::CheckBox);
    if (key == QLatin1String("QRadioButton")) return new ToggleAccessible(button, QAccessible::RadioButton);
    // A button, one that stays pressed too; one with a menu keeps its own.
    if ((key == QLatin1String("QPushButton") || key == QLatin1String("QToolButton")) &&
        !(qobject_cast<QPushButton*>(button) && static_cast<QPushButton*>(button)->menu()) &&
        !(qobject_cast<QToolButton*>(button) && static_cast<QToolButton*>(button)->menu()))
        return new ToggleAccessible(button, QAccessible::PushButton);
    return nullptr;
}

}  // namespace

void install() {
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    listrows::install();  // and the rows of a list that carry a box to tick
}

}  // namespace toggleaccessible
