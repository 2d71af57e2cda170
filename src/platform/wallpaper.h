#pragma once
// The desktop background of the user who runs the server, for the options
// dialog's "retrieve current background". Read from the GNOME desktop's
// setting; "" when the desktop keeps none this layer can read.

#include <QString>
#include <functional>

namespace platform {
QString currentWallpaperPath();
// Replaces the reader (tests); nullptr restores the desktop's.
void setWallpaperReader(std::function<QString()> reader);
}  // namespace platform
