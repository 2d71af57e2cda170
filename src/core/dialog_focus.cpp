#include "core/dialog_focus.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace dialogfocus {

namespace {

bool canTakeFocus(const QWidget* w) { return w && w->isEnabled() && w->isVisible(); }

// A dialog, a message box or a file dialog, or a window a command shows over
// its own (a journal run's progress); not a menu or a tip.
bool openedWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (w->isModal() || w->parentWidget()) && type != Qt::Popup && type != Qt::ToolTip;
}

// What a dialog that showed noted of the window below it.
struct Opening {
    QPointer<QWidget> dialog;
    QPointer<QWidget> window;  // the window below it
    QPointer<QWidget> opener;  // the control that opened it
    QPointer<QWidget> stray;   // where the focus went when it was pushed off the opener
    bool offWhileOpen = false; // the opener switched off or hidden while it was open
};

class Keeper : public QObject {
public:
    explicit Keeper(QObject* parent) : QObject(parent) {
        // What a command pushes the focus off counts until the event loop
        // next waits: a dialog its command opens shows before that, one a
        // timer or the workstations' traffic opens later finds it gone.
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
            connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                pushedOff_.clear();
                tabInHand_ = false;
                passOnHeld();
            });
    }

    bool tabInHand() const { return tabInHand_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        // Every key the keyboard sends asks first whether it is a shortcut,
        // whatever takes it afterwards (Return on a focused button is
        // taken before this sees its press: core/button_keys.h).
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (const int key = static_cast<QKeyEvent*>(event)->key(); key == Qt::Key_Tab || key == Qt::Key_Backtab)
                tabInHand_ = true;
            operatorActs(w->window());
            break;
        case QEvent::KeyRelease: tabInHand_ = false; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: operatorActs(w->window()); break;
        case QEvent::FocusOut:
            // Switched off or hidden while it had the focus: Qt has passed
            // the focus on to the next control.
            // The first control a command pushes the focus off is the one
            // the operator was on; a command that switches off several
            // (the export, its button and the print beside it) pushes the
            // focus on from each in turn.
            if (!w->isWindow() && !canTakeFocus(w) && !pushedOff_.value(w->window()).control)
                pushedOff_.insert(w->window(), Pushed{w, nullptr});
            break;
        case QEvent::FocusIn:
            // Where Qt passed it on to.
            if (auto found = pushedOff_.find(w->window()); found != pushedOff_.end() && !found->stray && !w->isWindow())
                found->stray = w;
            break;
        case QEvent::Show:
            if (openedWindow(w)) opened(w);
            else comesBack(w);
            break;
        case QEvent::EnabledChange:
            switchedOff(w);
            comesBack(w);
            break;
        case QEvent::Hide:
            switchedOff(w);
            closed(w);
            break;
        default: break;
        }
        return false;
    }

private:
    // The focus held on a control switched off that is off still, with no
    // window its command showed over it open: on to the next control that
    // takes Tab, as Qt would have passed it.
    void passOnHeld() {
        QWidget* window = QApplication::activeWindow();
        QWidget* held = window ? window->focusWidget() : nullptr;
        if (!held || held->isEnabled() || !held->isVisible() || QApplication::activeModalWidget()) return;
        for (const Opening& o : open_)
            if (o.window == window && o.dialog && o.dialog->isVisible()) return;
        for (QWidget* next = held->nextInFocusChain(); next && next != held; next = next->nextInFocusChain())
            if (next->window() == window && canTakeFocus(next) && (next->focusPolicy() & Qt::TabFocus)) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        held->clearFocus();
    }

    // The operator's own key or click in a window: the focus is his to move.
    void operatorActs(QWidget* window) {
        pushedOff_.remove(window);
        waiting_.removeIf([window](const Opening& o) { return o.window == window; });
        // A window that leaves the one below open to the keys (a progress).
        open_.removeIf([window](const Opening& o) { return o.window == window; });
    }

    // The opener of a window still open switched off or hidden: its window's
    // focus, which it had, was passed on.
    void switchedOff(QWidget* control) {
        if (canTakeFocus(control)) return;
        for (Opening& o : open_)
            if (o.opener == control) o.offWhileOpen = true;
    }

    void opened(QWidget* dialog) {
        QWidget* below = QApplication::activeWindow();
        if (!below || below == dialog) below = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        if (!below || below == dialog) return;
        Opening o{dialog, below, below->focusWidget(), nullptr};
        const QPointer<QWidget> pushed = pushedOff_.value(below).control;
        if (pushed && pushed != o.opener) {
            o.stray = o.opener;
            o.opener = pushed;
        }
        if (o.opener) open_ << o;
    }

    void closed(QWidget* dialog) {
        open_.removeIf([](const Opening& o) { return !o.dialog; });
        const auto found = std::find_if(open_.begin(), open_.end(), [dialog](const Opening& o) { return o.dialog == dialog; });
        if (found == open_.end()) return;
        Opening o = *found;
        open_.erase(found);
        if (!o.window || !o.opener) return;
        QWidget* now = o.window->focusWidget();
        if (canTakeFocus(o.opener)) {
            // Qt gives the window back the focus it holds; only a focus that
            // was pushed off the opener comes back to it: before the window
            // showed, or while it was open (a journal's run switches its
            // button off as its progress shows, on again before it goes).
            if ((o.stray && now == o.stray) || (!o.stray && o.offWhileOpen)) giveBack(o);
            return;
        }
        // Off or hidden still: back when it can take the focus again, as
        // long as the focus stays where Qt pushed it.
        if (o.stray && now != o.stray) return;
        o.stray = now;
        waiting_.removeIf([](const Opening& w) { return !w.opener || !w.window; });
        waiting_ << o;
    }

    void comesBack(QWidget* control) {
        if (!canTakeFocus(control)) return;
        // Switched off and on again by one command, with no window between
        // (the income journal's run): back to it as well, as long as the
        // focus stays where Qt passed it.
        if (const auto found = pushedOff_.constFind(control->window());
            found != pushedOff_.cend() && found->control == control && found->stray) {
            const Pushed pushed = *found;
            pushedOff_.remove(control->window());
            if (control->window()->focusWidget() == pushed.stray) control->setFocus(Qt::OtherFocusReason);
        }
        if (waiting_.isEmpty()) return;
        for (qsizetype i = 0; i < waiting_.size(); ++i) {
            if (waiting_[i].opener != control) continue;
            const Opening o = waiting_.takeAt(i);
            if (o.window && o.window->focusWidget() == o.stray) giveBack(o);
            return;
        }
    }

    static void giveBack(const Opening& o) { o.opener->setFocus(Qt::OtherFocusReason); }

    // A control a command switched off or hid while it had the focus, and
    // the control the focus was passed on to.
    struct Pushed {
        QPointer<QWidget> control, stray;
    };
    QHash<QWidget*, Pushed> pushedOff_;  // by window, until the event loop next waits
    QList<Opening> open_;                           // the windows shown, not yet closed
    QList<Opening> waiting_;                        // closed, their openers off or hidden still
    bool tabInHand_ = false;                        // a Tab or Shift+Tab pressed, not yet released
};

Keeper*& keeper() {
    static Keeper* k = nullptr;
    return k;
}

}  // namespace

void install() {
    if (keeper() || !qApp) return;
    keeper() = new Keeper(qApp);
    qApp->installEventFilter(keeper());
}

bool holdsFocus(const QWidget* window) {
    const QWidget* focus = window ? window->focusWidget() : nullptr;
    return keeper() && focus && !focus->isEnabled() && focus->isVisible() && !keeper()->tabInHand();
}

}  // namespace dialogfocus
