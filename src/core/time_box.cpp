/*
 * Attaches to a QTimeEdit a filter that, when the box takes the keyboard focus, selects the whole
 * time and gathers the digits and colons typed into one string. Each key re-reads that string as a
 * time and sets it on the box. The Typing object has the box as its QObject parent, so it lives as
 * long as the box. adopt attaches it at most once and marks the box with a dynamic property, which
 * adopted reads.
 */
#include "core/time_box.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeEdit>
#include <optional>

namespace timebox {

namespace {

constexpr const char* kAdopted = "typesWholeTime";

// The time the keys typed so far stand for; none when they make no time.
std::optional<QTime> timeOf(const QString& typed) {
    // Without a colon the keys are cut into pairs: "0130" gives "01","30", which is 01:30:00; "2"
    // gives 02:00:00; an empty string gives no parts, which is 00:00:00.
    QStringList parts;
    if (typed.contains(u':')) {
        parts = typed.split(u':');
    } else {
        for (qsizetype i = 0; i < typed.size(); i += 2) parts << typed.mid(i, 2);
    }
    // A seventh digit or a third colon makes a fourth part and is refused.
    if (parts.size() > 3) return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].size() > 2) return std::nullopt;
        // An empty part, as in "1:", counts as 0.
        values[i] = parts[i].isEmpty() ? 0 : parts[i].toInt();
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59) return std::nullopt;
    return QTime(values[0], values[1], values[2]);
}

class Typing : public QObject {
public:
    explicit Typing(QTimeEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn: {
            typed_.clear();
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A click or a popup leaves the part it chose to Qt's own typing.
            if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason) return false;
            // The box's own handling first: it selects one part.
            static_cast<QObject*>(box_)->event(event);
            box_->selectAll();
            // Returning true keeps the box from handling the focus a second time after the
            // selection.
            return true;
        }
        case QEvent::FocusOut: typed_.clear(); return false;
        case QEvent::KeyPress: return key(static_cast<QKeyEvent*>(event));
        default: return false;
        }
    }

private:
    bool key(QKeyEvent* press) {
        const int k = press->key();
        const bool plain = !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (k == Qt::Key_Tab || k == Qt::Key_Backtab)) {
            // Out of the box, as from any other field: its parent passes the
            // focus on from the box as Tab does there.
            typed_.clear();
            if (QWidget* parent = box_->parentWidget()) QCoreApplication::sendEvent(parent, press);
            return true;
        }
        const QString text = press->text();
        const bool timeKey = plain && text.size() == 1 && (text[0].isDigit() || text[0] == u':');
        QLineEdit* edit = box_->findChild<QLineEdit*>();
        // Typing over the time starts only when the whole text is selected; a part chosen with the
        // mouse or the arrows keeps Qt's typing.
        const bool wholeSelected = edit && !edit->text().isEmpty() && edit->selectedText() == edit->text();
        if (timeKey && (!typed_.isEmpty() || wholeSelected)) return take(typed_ + text);
        // For example, "01" becomes "0", which is 00:00:00. Once the string is empty the box is
        // still fully selected, so the next digit starts again.
        if (plain && k == Qt::Key_Backspace && !typed_.isEmpty()) return take(typed_.chopped(1));
        typed_.clear();
        return false;
    }

    bool take(const QString& typed) {
        const std::optional<QTime> time = timeOf(typed);
        // A refused key is swallowed and typed_ is left as it was, so the time shown stays the
        // last valid one.
        if (!time) {
            QApplication::beep();
            return true;
        }
        typed_ = typed;
        box_->setTime(*time);
        box_->selectAll();
        return true;
    }

    QTimeEdit* box_;
    QString typed_;  // the keys typed over the whole time
};

}  // namespace

void adopt(QTimeEdit* box) {
    if (!box || adopted(box)) return;
    new Typing(box);
    // The dynamic property makes a second adopt a no-op, so no box ever gets two filters.
    box->setProperty(kAdopted, true);
}

bool adopted(const QTimeEdit* box) { return box && box->property(kAdopted).toBool(); }

}  // namespace timebox
