#pragma once
// Gives the memory freed after a burst of sessions back to the system at the
// first quiet moment. The state tick tells it whether a session runs: once no
// workstation holds a session any more, after sessions ran, the allocator's
// freed memory is handed back, once. Never while a session runs: handing back
// walks the whole heap, and the half-second tick must stay short under load.
// Nor more often than once a minute: sessions that start and end within a
// few ticks of each other (or a workstation that connects and leaves without
// pause) would otherwise put that walk on almost every tick.

#include <QtGlobal>
#include <functional>

class QuietTrim {
public:
    // The least time between two hand-backs (monotonic clock).
    static constexpr qint64 kMinIntervalMs = 60 * 1000;

    // What hands the memory back: platform::giveBackFreedMemory, unless a
    // test counts the calls.
    static std::function<void()>& giveBack();

    // One state tick: whether any connected workstation holds a session.
    void tick(bool sessionsHeld);

private:
    bool sessionsRan_ = false;  // since the last hand-back
    bool givenBack_ = false;    // once at least
    qint64 lastMs_ = 0;         // monotonic time of the last hand-back
};
