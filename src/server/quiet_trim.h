#pragma once
// Gives the memory freed under a load back to the system once the café has
// been quiet a while. The state tick tells it whether a session runs and how
// many links are open: once no workstation has held a session and no link
// has opened or closed for kQuietMs, after something did, the allocator's
// freed memory is handed back, once for that quiet spell. Never while a
// session runs: handing back walks the whole heap, and the half-second tick
// must stay short under load. Nor at the first quiet tick: as a load ends,
// workstations finish their last sessions while others still hold their
// links open, and what their closes free would be kept until the next load.

#include <QtGlobal>
#include <functional>

class QuietTrim {
public:
    // How long the café stays quiet before the hand-back (monotonic clock).
    static constexpr qint64 kQuietMs = 30 * 1000;

    // What hands the memory back: platform::giveBackFreedMemory, unless a
    // test counts the calls.
    static std::function<void()>& giveBack();

    // One state tick: whether any connected workstation holds a session, and
    // how many links are open.
    void tick(bool sessionsHeld, int links);

private:
    bool stirred_ = false;   // something happened since the last hand-back
    int links_ = 0;          // open at the last tick
    qint64 lastStirMs_ = 0;  // monotonic time it last happened
};
