#pragma once
// A time box (hours, minutes, seconds) as an operator types it. Qt's box
// types into one part at a time and goes on to the next part by itself once
// a part is full, a ":" typed then going on once more: "01:00:00" typed over
// the box gave 02:00:00 where 01:00:00 stood, "02:30:15" gave 02:00:30; and
// Tab walked its parts, so that "Tab, 20" put 20 into the minutes where the
// operator meant the next field (the wizard's and the tariffs' price).
//
// Taken by the keyboard, the box has its whole time selected, and what is
// typed over it is the time: digits with or without ":" between the parts
// ("1:30" and "013000" are 01:30:00, "2" is 02:00:00), the box showing it at
// each key, Backspace taking the last key back; a key that would make no
// time (a 25th hour, a 7th digit) is refused. A part chosen by a click or by
// Left and Right takes digits as Qt's box does; Up and Down change it; Tab
// and Shift+Tab leave the box. Its description tells a reader so (text
// 11210, set with each window's reader names, core/reader_names.h).

class QTimeEdit;

namespace timebox {
void adopt(QTimeEdit* box);
// Whether `box` types so (and is described so).
bool adopted(const QTimeEdit* box);
}  // namespace timebox
