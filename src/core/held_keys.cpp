#include "core/held_keys.h"

#include "platform/key_repeat.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace heldkeys {

bool Judge::Hold::pressed(quint64 time) {
    const bool repeat = down || (released && releasedAt == time);
    down = true;
    released = false;
    return repeat;
}

void Judge::Hold::let(quint64 time) {
    down = false;
    released = true;
    releasedAt = time;
}

Press Judge::press(quint32 code, quint64 time, QWindow* window) {
    Key& key = keys_[code];
    if (key.hold.down && key.pressedAt == time) return key.last;  // the same press, seen again
    bool repeat = key.hold.pressed(time);
    key.pressedAt = time;
    // What the platform sent says it better, where it said it.
    if (const auto it = sent_.find(code); it != sent_.end()) {
        auto& presses = it->presses;
        const auto at = std::find_if(presses.begin(), presses.end(), [time](const auto& p) { return p.first == time; });
        if (at != presses.end()) {
            repeat = at->second;
            presses.erase(presses.begin(), at + 1);
        }
    }
    if (!repeat) {
        key.window = window;
        key.last = Press::First;
    } else {
        key.last = key.window && key.window == window ? Press::Repeat : Press::Elsewhere;
    }
    return key.last;
}

bool Judge::release(quint32 code, quint64 time, QWindow* window) {
    const auto it = keys_.find(code);
    if (it == keys_.end()) return true;
    const bool here = it->window == window;
    it->hold.let(time);
    return here;
}

void Judge::sent(bool press, quint32 code, quint64 time) {
    Sent& key = sent_[code];
    if (!press) {
        key.hold.let(time);
        return;
    }
    // Those the toolkit dropped are never judged: only the last few kept.
    if (key.presses.size() >= 16) key.presses.removeFirst();
    key.presses.append({time, key.hold.pressed(time)});
}

void Judge::forget() {
    keys_.clear();
    sent_.clear();
}

namespace {

quint32 codeOf(const QKeyEvent* key) { return key->nativeScanCode() ? key->nativeScanCode() : quint32(key->key()); }

// How long a release of the user's waits for a press with its timestamp,
// which tells it was a repeat's: the X server sends the two at once.
constexpr int kReleaseWait = 30;

class Filter : public QObject {
public:
    explicit Filter(QObject* parent) : QObject(parent) {
        releaseWait_.setSingleShot(true);
        releaseWait_.setInterval(kReleaseWait);
        connect(&releaseWait_, &QTimer::timeout, this, [this] { letGo(); });
    }

    void seen(bool press, quint32 code, quint64 time) { judge_.sent(press, code, time); }

    void setPairs(bool pairs) {
        if (!pairs) letGo();
        pairs_ = pairs;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
            // The keyboard went to another program: so do the releases.
            if (watched == qApp &&
                static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) {
                letGo();
                judge_.forget();
            }
            return false;
        case QEvent::ShortcutOverride: {
            // The toolkit shows a press to its window's shortcuts first; one
            // that reaches another window than its key went down in presses
            // none there.
            if (!event->spontaneous() || !watched->isWindowType()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            settle(key);
            if (judge_.press(codeOf(key), key->timestamp(), static_cast<QWindow*>(watched)) != Press::Elsewhere)
                return false;
            key->accept();
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!event->spontaneous() || !watched->isWindowType()) return false;
            settle(static_cast<QKeyEvent*>(event));
            return judged(static_cast<QWindow*>(watched), static_cast<QKeyEvent*>(event));
        default: return false;
        }
    }

private:
    // True when the event is dropped, held back or went on in a copy marked
    // as a repeat.
    bool judged(QWindow* window, QKeyEvent* key) {
        if (key->type() == QEvent::KeyRelease) {
            if (!judge_.release(codeOf(key), key->timestamp(), window)) {
                key->accept();
                return true;
            }
            // Marked, the platform saw its press; with presses alone, every
            // release is the user's. Else it may be a repeat's: held back
            // until the next key event shows, or the wait ends.
            if (key->isAutoRepeat() || !pairs_) return false;
            held_.reset(key->clone());
            heldIn_ = window;
            releaseWait_.start();
            key->accept();
            return true;
        }
        switch (judge_.press(codeOf(key), key->timestamp(), window)) {
        case Press::First: return false;
        case Press::Elsewhere: key->accept(); return true;
        case Press::Repeat: break;
        }
        if (key->isAutoRepeat()) return false;
        QKeyEvent repeat(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                         key->nativeModifiers(), key->text(), true, key->count(), key->device());
        repeat.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(window, &repeat);
        key->setAccepted(repeat.isAccepted());
        return true;
    }

    // A key event came while a release was held back: a press of its key
    // with its timestamp shows it was a repeat's, and it is dropped; any
    // other event lets it go first, so that the window sees the keys in
    // their order.
    void settle(const QKeyEvent* next) {
        if (!held_) return;
        if (next->type() != QEvent::KeyRelease && codeOf(next) == codeOf(held_.get()) &&
            next->timestamp() == held_->timestamp()) {
            releaseWait_.stop();
            held_.reset();
            return;
        }
        letGo();
    }

    // The release held back was the user's: it goes on to its window.
    void letGo() {
        releaseWait_.stop();
        const std::unique_ptr<QKeyEvent> release = std::move(held_);
        if (release && heldIn_) QCoreApplication::sendEvent(heldIn_, release.get());
    }

    Judge judge_;
    bool pairs_ = false;  // the platform sends a repeat as a release and a press
    std::unique_ptr<QKeyEvent> held_;
    QPointer<QWindow> heldIn_;
    QTimer releaseWait_;
};

QPointer<Filter>& filter() {
    static QPointer<Filter> installed;
    return installed;
}

}  // namespace

void install() {
    if (filter() || !qApp) return;
    filter() = new Filter(qApp);
    qApp->installEventFilter(filter());
    // On X (the offscreen platform answers too, with no connection), asked
    // for presses alone; the server may refuse.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    filter()->setPairs(!platform::repeatsWithoutReleases(x11->connection()));
    platform::watchKeys([](bool press, quint32 code, quint64 time) { seen(press, code, time); });
}

void seen(bool press, quint32 code, quint64 time) {
    install();
    if (filter()) filter()->seen(press, code, time);
}

void setRepeatsInPairs(bool pairs) {
    install();
    if (filter()) filter()->setPairs(pairs);
}

}  // namespace heldkeys
