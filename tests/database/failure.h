#pragma once
// The error number (and source) that a call raises; 0 when it raises none.

#include "core/app_error.h"

#include <functional>

inline qint32 errorNumberOf(const std::function<void()>& call, QString* source = nullptr) {
    try {
        call();
    } catch (const AppError& e) {
        if (source) *source = e.source;
        return e.number;
    }
    return 0;
}
