#pragma once
// The program's own string table. Each subsystem keeps its texts in
// strings/<subsystem>.inc as lines {number, "text"}, in UTF-8.

#include <QtGlobal>

struct StringEntry {
    qint32 number;
    const char* text;
};

namespace resources {
const StringEntry* stringTable();
int stringTableSize();
}  // namespace resources
