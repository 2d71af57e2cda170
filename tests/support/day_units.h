#pragma once
// The program keeps times and credits in days: a second, a minute, an hour
// and half an hour of them, and a value written as the program writes it.

#include "core/conversions.h"

#include <QString>

inline constexpr double kSecond = 1.0 / 86400;
inline constexpr double kMinute = 1.0 / 1440;
inline constexpr double kHour = 1.0 / 24;
inline constexpr double kHalfHour = kHour / 2;

inline QString day(double v) { return modGlobalFunctions::funDblToStr(v); }
