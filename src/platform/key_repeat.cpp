/*
 * Talks to the X server through XCB. repeatsWithoutReleases sets or clears the keyboard
 * extension's per-client flag for detectable auto-repeat and checks the server's answer; watchKeys
 * installs one native event filter that hands each key press and release to a callback before Qt
 * handles it.
 */
#include "platform/key_repeat.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>
// The keyboard extension's header names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace platform {

bool repeatsWithoutReleases(xcb_connection_t* connection, bool without) {
    if (!connection) return false;
    // The extension data comes from the connection's cached query; a server without the keyboard
    // extension means false.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present) return false;
    // The toolkit took the extension into use on its connection (the server
    // refuses the request to a connection that has not).
    const auto flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_generic_error_t* error = nullptr;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, without ? flag : 0, 0, 0, 0), &error);
    // Success is the server reporting the flag in exactly the state asked for; a reply that
    // differs counts as refused.
    const bool done = reply && !error && bool(reply->value & flag) == without;
    free(reply);
    free(error);
    return done;
}

namespace {
class KeyWatch : public QAbstractNativeEventFilter {
public:
    explicit KeyWatch(std::function<void(bool, quint32, quint64)> seen) : seen_(std::move(seen)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client and is masked off, so such key events
        // are reported too.
        const quint8 kind = event->response_type & ~0x80;
        if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            seen_(kind == XCB_KEY_PRESS, key->detail, key->time);
        }
        // The filter only watches: returning false lets Qt go on to handle every event.
        return false;
    }

private:
    std::function<void(bool, quint32, quint64)> seen_;
};
}  // namespace

void watchKeys(std::function<void(bool press, quint32 code, quint64 time)> seen) {
    // Kept for the program's life.
    static KeyWatch* watch = nullptr;
    // A second call, or one made before the application object exists, does nothing, and the first
    // callback stays.
    if (watch || !QCoreApplication::instance()) return;
    // The filter is never deleted, so it stays installed for the program's life.
    watch = new KeyWatch(std::move(seen));
    QCoreApplication::instance()->installNativeEventFilter(watch);
}

}  // namespace platform
