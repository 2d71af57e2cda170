#pragma once
// What a screen reader sees of a combo box: a combo box named by what it is
// for (the name the window or the reader names give it, else the label it is
// the buddy of), its choice as its value and, when it is not editable, as its
// text (the accessibility bus carries no value of a combo box), the list of
// choices and, when it is editable, its text box as children. Qt's own
// interface names it by its choice on this platform ("Available", "Normal"),
// so that a reader heard a value and never what it sets.

class QComboBox;

namespace comboaccessible {
// Makes a reader see `box` through this interface. The naming of a window's
// controls (core/reader_names.h) calls it for each combo box.
void adopt(QComboBox* box);
}  // namespace comboaccessible
