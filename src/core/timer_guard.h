#pragma once
// A timer handler whose failure stops its timer before the failure is
// reported (message 44, or the full disk's box alone when the tick failed
// for lack of room), so that a failing tick is not shown again every
// interval.

#include "core/app_error.h"

#include <QTimer>

namespace shell {
template <class F>
bool guardTimer(QTimer& timer, const QString& procedureText, F&& body) {
    FailureInfo failure;
    const quint64 fullBefore = platform::noSpaceCount();
    try {
        body();
        return true;
    } catch (...) {
        failure = detail::currentFailure();
    }
    timer.stop();
    detail::showFailure(failure, procedureText, fullBefore);
    return false;
}
}  // namespace shell
