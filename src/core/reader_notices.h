#pragma once
// The program's own notices to a screen reader: what Qt does not tell by
// itself (a grid's or the tile list's chosen row moved, the focus back on a
// control whose menu closed). They all go one way, Qt's accessibility
// update, through one sink, so that a test can put its own reader there: Qt
// drops every notice while no reader listens.

#include <QAccessible>

class QWidget;

namespace readernotices {
using Sink = void (*)(QAccessibleEvent* event);
Sink& sink();
// Tells the notice through the sink.
void tell(QAccessibleEvent* event);
// The focus came back to `widget` from a menu opened on it (Escape, or an
// item taken): Qt gives it the focus again without a word, and a reader,
// last on the menu, is told where the focus is.
void focusBackFromMenu(QWidget* widget);
// The focus stays on `widget` while what is around it was built anew (the
// tiles of a list): a reader is told again where the focus is.
void focusAgain(QWidget* widget);

// While one lives nothing is told a reader, by Qt or by the program: a part
// of a window built anew (the tile list) tells of every widget made, shown
// and named, some two thousand notices for 150 tiles, and a reader reads
// what each one names before the window answers it again (seconds). The
// builder tells what changed once it is built (childrenChanged, the focus).
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    QAccessible::UpdateHandler qtNotices_;
    Sink programNotices_;
};

// What `widget` holds was made anew: one notice for all of it, after which
// a reader reads it afresh.
void childrenChanged(QWidget* widget);
}  // namespace readernotices
