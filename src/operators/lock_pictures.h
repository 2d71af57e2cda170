#pragma once
// The two pictures of a lock toggle: 1 closed (locked), 2 open (unlocked).

#include <QIcon>

namespace lockpictures {
QIcon picture(int number);
}
