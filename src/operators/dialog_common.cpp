/*
 * Builds the widgets and behaviours the operator dialogs share. Two event filters give the
 * select-all-on-focus and select-section-on-click behaviours. Each filter is a QObject parented to
 * the box it serves, so it is deleted together with that box and needs no other owner.
 */
#include "operators/dialog_common.h"

#include "core/resources.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace dialogcommon {
namespace {
class SelectAllFilter : public QObject {
public:
    // Parenting the filter to the box ties its lifetime to the box; the constructor installs the
    // filter at once.
    explicit SelectAllFilter(QLineEdit* box) : QObject(box) { box->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // After the focus event: a mouse press would place the caret
            // and undo a selection made now.
            QPointer<QLineEdit> box = static_cast<QLineEdit*>(watched);
            // The zero-delay call runs after the focus event and any mouse press are handled. The
            // QPointer check and the box as context drop the call if the box is gone by then.
            QTimer::singleShot(0, box, [box] {
                if (box) box->selectAll();
            });
        }
        // Returning false lets the focus event still reach the box.
        return false;
    }
};

class SectionOnClick : public QObject {
public:
    explicit SectionOnClick(QDateTimeEdit* box) : QObject(box), box_(box) {
        // Mouse events land on the edit's inner QLineEdit, so the filter watches that box; without
        // one, no filter is installed and clicks behave as usual.
        if (QLineEdit* text = box->findChild<QLineEdit*>()) text->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // The text ends the click first (a click into a selection clears it
        // only on the release); then the section of the caret is selected.
        auto* text = static_cast<QLineEdit*>(watched);
        // The release is delivered to the text box first, so its selection reflects the finished
        // click; returning true then keeps it from being delivered a second time.
        text->event(event);
        // The section is selected only when the click left no selection, so a drag or double-click
        // selection stays.
        if (!text->hasSelectedText()) box_->setSelectedSection(box_->currentSection());
        return true;
    }

private:
    QDateTimeEdit* box_;
};
}  // namespace

QString res(qint32 number, const QString& insert) { return modFunctions::funLoadResString(number, insert); }

void fixedFrame(QDialog* dialog) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setModal(true);
}

QLineEdit* passwordBox(QWidget* parent, int maxLength) {
    auto* box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    // Sets the mask character through the style-sheet property, which takes a character code.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // A length of 0 or less keeps QLineEdit's own default limit.
    if (maxLength > 0) box->setMaxLength(maxLength);
    return box;
}

void selectAllOnFocus(QLineEdit* box) { new SelectAllFilter(box); }

void selectSectionOnClick(QDateTimeEdit* box) { new SectionOnClick(box); }

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* button(QWidget* parent) {
    auto* b = new QPushButton(parent);
    // Without auto-default, taking the focus does not make the button the default.
    b->setAutoDefault(false);
    return b;
}
}  // namespace dialogcommon
