#include "core/held_keys.h"

#include "platform/key_repeat.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace heldkeys {

Press Judge::press(quint32 code, quint64 time, QWindow* window) {
    Key& key = keys_[code];
    if (key.down && key.pressedAt == time) return key.last;  // the same press, seen again
    const bool repeat = key.down || (key.released && key.releasedAt == time);
    key.down = true;
    key.released = false;
    key.pressedAt = time;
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
    Key& key = *it;
    const bool here = key.window == window;
    key.down = false;
    key.released = true;
    key.releasedAt = time;
    return here;
}

void Judge::forget() { keys_.clear(); }

namespace {

quint32 codeOf(const QKeyEvent* key) { return key->nativeScanCode() ? key->nativeScanCode() : quint32(key->key()); }

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
            // The keyboard went to another program: so do the releases.
            if (watched == qApp &&
                static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
                judge_.forget();
            return false;
        case QEvent::ShortcutOverride: {
            // The toolkit shows a press to its window's shortcuts first; one
            // that reaches another window than its key went down in presses
            // none there.
            if (!event->spontaneous() || !watched->isWindowType()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            if (judge_.press(codeOf(key), key->timestamp(), static_cast<QWindow*>(watched)) != Press::Elsewhere)
                return false;
            key->accept();
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!event->spontaneous() || !watched->isWindowType()) return false;
            return judged(static_cast<QWindow*>(watched), static_cast<QKeyEvent*>(event));
        default: return false;
        }
    }

private:
    // True when the event is dropped or went on in a copy marked as a repeat.
    bool judged(QWindow* window, QKeyEvent* key) {
        if (key->type() == QEvent::KeyRelease) {
            if (judge_.release(codeOf(key), key->timestamp(), window)) return false;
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

    Judge judge_;
};

}  // namespace

void install() {
    static QPointer<Filter> filter;
    if (filter || !qApp) return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        platform::repeatsWithoutReleases(x11->connection());
}

}  // namespace heldkeys
