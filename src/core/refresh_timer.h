#pragma once
// The refresh timer of a list that fills itself every so many seconds (the
// "List Update Interval" of cards and members): an interval of 0 or less
// means no refresh at all, never a timer that fires without pause.

#include <QTimer>

namespace listrefresh {
inline void arm(QTimer& timer, qint32 seconds) {
    if (seconds <= 0) {
        timer.stop();
        return;
    }
    timer.setInterval(seconds * 1000);
    timer.start();
}
}  // namespace listrefresh
