/*
 * Lists the settings kept for each user and loads or saves them through the settings store.
 * userBindings builds a fresh list on every call, so the screen is measured then and the centring
 * defaults for Top and Left read intMainWinHeight and intMainWinWidth only when they are
 * evaluated. The load and save entry points each run the store inside guardRaise under their own
 * error name.
 */
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/system_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <optional>

namespace settingstore {

namespace {
// The placement is stored in twips: 15 twips per pixel on a 96-dpi screen.
constexpr qint32 kTwipsPerPixel = 15;

std::optional<QSize> screenPixels() {
    // Without a GUI application there is no screen to ask, so Top and Left fall back to 0.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->size();
}

// Centred on the screen; without a screen the window starts at its corner.
QVariant centred(int screenPixelExtent, qint32 windowTwips) {
    // Example: a 1920-pixel screen is 28800 twips; a 654-pixel window of 9810 twips gets a left of
    // (28800 - 9810) / 2 = 9495.
    return (double(screenPixelExtent) * kTwipsPerPixel - windowTwips) / 2.0;
}
}  // namespace

std::vector<Binding> userBindings() {
    const QString P = QStringLiteral("Main window position"), G = QStringLiteral("General");
    // Measured once per list; both default lambdas capture this copy.
    const auto screen = screenPixels();
    return {
        step([] { strDefaultPrinterName = modFunctions::funGetDefaultPrinterName(); }),
        intValue(P, QStringLiteral("Height"), modINIFileFunctions::REG_SZ, intMainWinHeight, 455 * kTwipsPerPixel)
            .inUserRoot(),
        intValue(P, QStringLiteral("Width"), modINIFileFunctions::REG_SZ, intMainWinWidth, 654 * kTwipsPerPixel)
            .inUserRoot(),
        intValue(P, QStringLiteral("Top"), modINIFileFunctions::REG_SZ, intMainWinTop, 0)
            .inUserRoot()
            .withDefault([screen] { return screen ? centred(screen->height(), intMainWinHeight) : QVariant(0); }),
        intValue(P, QStringLiteral("Left"), modINIFileFunctions::REG_SZ, intMainWinLeft, 0)
            .inUserRoot()
            .withDefault([screen] { return screen ? centred(screen->width(), intMainWinWidth) : QVariant(0); }),
        intValue(P, QStringLiteral("Window state"), modINIFileFunctions::REG_SZ, intMainWinState, 0).inUserRoot(),
        textValue(G, QStringLiteral("Last Export path"), strLastExportPath)
            .inUserRoot()
            .withDefault([] {
                // With no stored export path, the desktop folder is taken.
                return QVariant(modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP));
            })
            .then([] {
                // A folder path ends with the separator ("/" on this platform).
                if (!strLastExportPath.endsWith(u'/')) strLastExportPath += u'/';
            }),
        flagValue(G, QStringLiteral("Console Active"), blnConsoleActive, 1).inUserRoot(),
        intValue(G, QStringLiteral("Workstation Size"), modINIFileFunctions::REG_SZ, lngWorkstationSize, 1).inUserRoot(),
    };
}

}  // namespace settingstore

namespace modFunctions {

void subGetUserSettings() {
    // Loading and saving build their lists with the same function, so they cover the same keys.
    guardRaise(QStringLiteral("modFunctions.subGetUserSettingsError"),
               [] { settingstore::load(resources::registryName(), settingstore::userBindings()); });
}

void subSetUserSettings() {
    guardRaise(QStringLiteral("modFunctions.subSetUserSettingsError"),
               [] { settingstore::save(resources::registryName(), settingstore::userBindings()); });
}

}  // namespace modFunctions
