/*
 * Grabs the primary screen's whole desktop as an image, throwing an AppError inside guardRaise
 * when there is no screen or the grab comes back empty. It then writes a picture as a 24-bit BMP
 * and reloads that file with FreeImage to save it as JPEG.
 */
#include "server/screen_capture.h"

#include "core/app_error.h"

#include <FreeImage.h>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace modScreenCapture {
QImage CaptureScreen() {
    return guardRaise(QStringLiteral("modScreenCapture.CaptureScreenError"), [] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) throw AppError(5, QStringLiteral("No screen to capture"));
        const QImage picture = screen->grabWindow(0).toImage();
        // Some platforms (the offscreen one among them) may hand back nothing.
        if (picture.isNull()) throw AppError(5, QStringLiteral("The screen capture is empty"));
        return picture;
    });
}
}  // namespace modScreenCapture

namespace screencapture {
bool saveBitmapAndJpeg(const QImage& picture, const QString& bmpPath, const QString& jpgPath) {
    // The old JPEG goes first, so a run that fails leaves no earlier picture at jpgPath.
    QFile::remove(jpgPath);
    if (!picture.convertToFormat(QImage::Format_RGB888).save(bmpPath, "BMP")) return false;
    QCoreApplication::processEvents();
    // FreeImage takes char paths, so the names are converted with the local 8-bit file-name
    // encoding.
    const QByteArray bmp = QFile::encodeName(bmpPath), jpg = QFile::encodeName(jpgPath);
    FIBITMAP* dib = FreeImage_Load(FIF_BMP, bmp.constData(), 0);
    QCoreApplication::processEvents();
    if (!dib) return false;
    const bool saved = FreeImage_Save(FIF_JPEG, dib, jpg.constData(), 0);
    QCoreApplication::processEvents();
    // The loaded bitmap is freed whether or not the JPEG was saved.
    FreeImage_Unload(dib);
    QCoreApplication::processEvents();
    return saved;
}
}  // namespace screencapture
