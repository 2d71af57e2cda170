#pragma once
// A key held down acts once, in the window it went down in. Its repeats are
// told apart by the program itself, not by the toolkit's repeat mark: Qt's
// X11 plugin marks a repeat only where the X server's release and press of
// it come with nothing between, and a window shown or closed by the first
// press puts the window manager's events between them. Unmarked, the
// repeats of Return held on a delete button answered the question it opened
// with its default, then pressed the buttons of the window below.
//
// Every key event of the platform is judged once, as it reaches its window:
// - a press of a key with no release of the user's since its last press is
//   a repeat (the X server sends a held key's repeats as presses alone where
//   it is asked to: platform/key_repeat.h), and so is a press with the
//   timestamp of the key's last release (the server's release and press of a
//   repeat carry one timestamp);
// - a repeat goes on with the repeat mark, whatever the platform said, so
//   that every control takes it as a repeat (a button is not pressed again,
//   Return presses no default: core/button_keys.h);
// - a repeat that reaches another window than the one its key went down in
//   is dropped, and so is the release there, and a shortcut it would press:
//   the window it reaches never saw the key go down. Focus moves and windows
//   shown or closed between the press and its repeats do not end the hold.
// - where the platform sends a repeat as a release and a press (below), a
//   release waits to show whether a press of the repeat follows it.
// When the program loses the keyboard to another one, keys held are
// forgotten: their releases go to that program.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWindow>

namespace heldkeys {

enum class Press {
    First,      // the user's press
    Repeat,     // a repeat, in the window the key went down in
    Elsewhere,  // a repeat that reached another window
};

// What the presses and releases of the platform's keys are. `code` tells a
// key (its scan code, or its key where the platform gives none); `time` is
// the event's timestamp; `window` the window it reached.
class Judge {
public:
    // Judged once: the same press seen again (the toolkit shows it to the
    // shortcuts first, then to its window) gets the same answer.
    Press press(quint32 code, quint64 time, QWindow* window);
    // True when the release reached the window its key went down in (or a
    // key whose press was never seen).
    bool release(quint32 code, quint64 time, QWindow* window);
    // A press or release as the platform sent it, in its order, before the
    // toolkit hands it on (where the platform reports them: X). Whether a
    // press is a repeat is then told by what the platform sent, not by what
    // reached the windows: the toolkit drops an event that reaches a window
    // a modal one blocks, and a release dropped so left its key down.
    void sent(bool press, quint32 code, quint64 time);
    void forget();

private:
    // A key down or let go: the rule for a repeat.
    struct Hold {
        bool down = false;
        bool released = false;  // a release came since the last press
        quint64 releasedAt = 0;
        // Whether a press at `time` is a repeat; the key is down after it.
        bool pressed(quint64 time);
        void let(quint64 time);
    };
    struct Key {
        Hold hold;
        quint64 pressedAt = 0;
        Press last = Press::First;
        QPointer<QWindow> window;  // where the user's press went
    };
    // The platform's presses of a key not yet judged, each with whether it
    // was a repeat (a few: the toolkit hands them on soon after).
    struct Sent {
        Hold hold;
        QList<std::pair<quint64, bool>> presses;
    };
    QHash<quint32, Key> keys_;
    QHash<quint32, Sent> sent_;
};

// Judges the program's key events as above. Once is enough; the rule for
// buttons installs it (core/button_keys.h).
void install();
// Whether the platform sends a held key's repeats as a release and a press
// each (an X server that refused presses alone). Then a release that the
// platform did not mark as a repeat's waits, before it reaches its window,
// for the next key event or 30 ms: a press of its key with its timestamp
// shows it was a repeat's, and it is dropped. Left to Qt's mark, what acts
// on a release (Space on a button, the page keys) acted at each repeat Qt
// left unmarked, most of them. install() sets it from the server's answer;
// tests set it.
void setRepeatsInPairs(bool pairs);
// The platform's report of a key event, as Judge::sent takes it: on X each
// one the server sends (platform/key_repeat.h); tests play it.
void seen(bool press, quint32 code, quint64 time);

}  // namespace heldkeys
