#pragma once
// A key held down, as the X server reports it. By default the server sends a
// release and a new press for every repeat of a held key, with one
// timestamp, and a program tells them from the user's own by looking at what
// follows the release. Qt's X11 plugin looks only at the next event queued:
// where a window manager's events come between (a window shown or closed by
// the first press), or the press is not read yet, the repeat reads as a
// release and a new press. Asked, the server sends no releases while the key
// is held, only its presses, and the one release when the user lets go.

#include <QtGlobal>
#include <functional>

struct xcb_connection_t;

namespace platform {
// Asks the X server on `connection` for the repeats of a held key without
// releases between them (`without` false: with them again, as a server
// that refuses sends them). False where it cannot (no keyboard extension):
// the repeats then come as releases and presses with one timestamp.
bool repeatsWithoutReleases(xcb_connection_t* connection, bool without = true);

// Tells `seen` every key press and release the X server sends the program,
// in the server's order, before the toolkit hands it on: the toolkit drops,
// before anything of the program sees it, a key event that reaches a window
// a modal one blocks (the release of a key whose press showed that modal
// one). `code` is the key's code, which the toolkit gives as its native
// scan code; `time` the server's timestamp. Once, where the program runs
// on X.
void watchKeys(std::function<void(bool press, quint32 code, quint64 time)> seen);
}  // namespace platform
