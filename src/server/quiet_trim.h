#pragma once
// Gives the memory freed after a burst of work back to the system at the
// first quiet moment. The state tick tells it what runs: once no workstation
// holds a session, after sessions ran or workstations left, the allocator's
// freed memory is handed back, once. Never while a session runs: handing back
// walks the whole heap, and the half-second tick must stay short under load.

#include <functional>

class QuietTrim {
public:
    // What hands the memory back: platform::giveBackFreedMemory, unless a
    // test counts the calls.
    static std::function<void()>& giveBack();

    // One state tick: whether any connected workstation holds a session, and
    // how many are connected.
    void tick(bool sessionsHeld, int connected);

private:
    bool freedSince_ = false;  // sessions ran or workstations left since the last hand-back
    int connected_ = 0;
};
