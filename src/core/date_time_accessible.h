#pragma once
// What a screen reader sees of a date or time box: a spin box whose value is
// the date or time it shows, as its text, and which offers no number. Qt's
// own interface for a date or time box took it for a number box and gave a
// value of 0 within bounds of 0 to 0, the date or time only in its text.

class QDateTimeEdit;

namespace datetimeaccessible {
// Makes a reader see `box` through this interface. The naming of a window's
// controls (core/reader_names.h) calls it for each date or time box.
void adopt(QDateTimeEdit* box);
}  // namespace datetimeaccessible
