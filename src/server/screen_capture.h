#pragma once
// The picture of the server's screen that follow-mode workstations show.

#include <QImage>
#include <QString>

namespace modScreenCapture {
// The whole desktop of the primary screen. Raises error 4646 when there is
// no screen or the platform hands back no picture.
QImage CaptureScreen();
}

namespace screencapture {
// Saves the picture as a 24-bit bitmap, then converts that file to JPEG
// with FreeImage's default quality. False when either file was not written.
bool saveBitmapAndJpeg(const QImage& picture, const QString& bmpPath, const QString& jpgPath);
}
