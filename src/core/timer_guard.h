#pragma once
// A timer handler whose failure stops its timer before the failure is
// reported (message 44), so that a failing tick is not shown again every
// interval.

#include "core/app_error.h"

#include <QTimer>

namespace shell {
template <class F>
bool guardTimer(QTimer& timer, const QString& procedureText, F&& body) {
    FailureInfo failure;
    try {
        body();
        return true;
    } catch (...) {
        failure = detail::currentFailure();
    }
    timer.stop();
    modGlobalFunctions::funLogError(failure, procedureText, true, false);
    return false;
}
}  // namespace shell
