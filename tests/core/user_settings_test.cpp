/*
 * Tests loading the user settings into the program's globals (window placement, last export
 * folder, console switch, workstation size) and saving them back. modFunctions::subGetUserSettings
 * fills those globals from the settings store, and modFunctions::subSetUserSettings writes them
 * out. Each test makes a SettingsEnv before touching the store. The cases cover the defaults when
 * nothing is stored, how single stored values are turned into globals, a save-then-load round
 * trip, and a placement that is not a number.
 */
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "settings_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using platform::RegRoot;

namespace {
// The section that holds the window placement; the round-trip test reads Width back from it.
const QString kPosition = QStringLiteral("Main window position");
// The default export folder is derived from this path, so the cases compare against it rather than
// a fixed path.
QString desktop() { return modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP); }
}  // namespace

TEST(UserSettings, NothingStoredCentresTheWindowOnTheScreen) {
    SettingsEnv env;
    // The offscreen platform's screen: 800 × 800 pixels, 12000 × 12000 twips.
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(800, 800));
    // With nothing stored, the window gets a default size and is centred.
    modFunctions::subGetUserSettings();
    EXPECT_EQ(intMainWinHeight, 6825);
    EXPECT_EQ(intMainWinWidth, 9810);
    // Left is worked the same way: (12000 - 9810) / 2 = 1095 exactly.
    EXPECT_EQ(intMainWinTop, 2588);  // (12000 - 6825) / 2 = 2587.5, to the even neighbour
    EXPECT_EQ(intMainWinLeft, 1095);
    EXPECT_EQ(intMainWinState, 0);
    // The default export folder is the desktop with a trailing slash added.
    EXPECT_EQ(strLastExportPath, desktop() + u'/');
    EXPECT_TRUE(blnConsoleActive);
    EXPECT_EQ(lngWorkstationSize, 1);
}

TEST(UserSettings, StoredValuesAndTheirDerivations) {
    struct Case {
        const char* name;
        platform::RegValue stored;
        // Reads the global after the load and returns it as text, so every case is compared the
        // same way.
        std::function<QString()> loaded;
        QString expected;
    };
    auto n = [](auto v) { return QString::number(v); };
    // A path gets exactly one trailing slash, and an empty path falls back to the desktop. Console
    // Active is true only for a stored 1, so 5 reads as false.
    const Case cases[] = {
        {"Last Export path", QStringLiteral("/srv/exports"), [] { return strLastExportPath; }, "/srv/exports/"},
        {"Last Export path", QStringLiteral("/srv/exports/"), [] { return strLastExportPath; }, "/srv/exports/"},
        {"Last Export path", QString(), [] { return strLastExportPath.replace(desktop(), QStringLiteral("<desktop>")); }, "<desktop>/"},
        {"Console Active", qint32(0), [&] { return n(blnConsoleActive); }, "0"},
        {"Console Active", qint32(5), [&] { return n(blnConsoleActive); }, "0"},
        {"Console Active", qint32(1), [&] { return n(blnConsoleActive); }, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment per case, so a value stored for one case is not seen by the next.
        SettingsEnv env;
        SettingsEnv::put(kGeneral, QLatin1String(c.name), c.stored, RegRoot::CurrentUser);
        modFunctions::subGetUserSettings();
        EXPECT_EQ(c.loaded(), c.expected);
    }
}

// Large screens give placements beyond 16 bits; they are kept whole.
TEST(UserSettings, SaveThenLoadKeepsLargePlacements) {
    SettingsEnv env;
    // Top, Left and Width lie outside the 16-bit range (-40000, 70000, 115200), so any narrowing
    // on save or load would show here.
    intMainWinTop = -40000;
    intMainWinLeft = 70000;
    intMainWinHeight = 43200;
    intMainWinWidth = 115200;
    intMainWinState = 2;
    // A non-ASCII folder name checks that the path comes back unchanged.
    strLastExportPath = env.root() + QStringLiteral("/ส่งออก/");
    blnConsoleActive = false;
    lngWorkstationSize = 3;
    modFunctions::subSetUserSettings();
    // The width is stored as plain decimal text, and the console switch as a dword value.
    EXPECT_EQ(SettingsEnv::stored(kPosition, QStringLiteral("Width"), RegRoot::CurrentUser), QStringLiteral("115200"));
    EXPECT_EQ(SettingsEnv::stored(kGeneral, QStringLiteral("Console Active"), RegRoot::CurrentUser), QStringLiteral("dword:0"));
    // Nothing is written under the machine-wide root.
    EXPECT_TRUE(SettingsEnv::store().valueNames(RegRoot::LocalMachine, kGeneral).isEmpty());

    // The globals are cleared so that the values checked below can only have come from the store.
    intMainWinTop = intMainWinLeft = intMainWinHeight = intMainWinWidth = 0;
    intMainWinState = 0;
    strLastExportPath.clear();
    blnConsoleActive = true;
    lngWorkstationSize = 0;
    modFunctions::subGetUserSettings();
    EXPECT_EQ(intMainWinTop, -40000);
    EXPECT_EQ(intMainWinLeft, 70000);
    EXPECT_EQ(intMainWinHeight, 43200);
    EXPECT_EQ(intMainWinWidth, 115200);
    EXPECT_EQ(intMainWinState, 2);
    EXPECT_EQ(strLastExportPath, env.root() + QStringLiteral("/ส่งออก/"));
    EXPECT_FALSE(blnConsoleActive);
    EXPECT_EQ(lngWorkstationSize, 3);
}

TEST(UserSettings, APlacementThatIsNoNumberStopsTheLoad) {
    SettingsEnv env;
    // A Height that does not parse as a number.
    SettingsEnv::put(kPosition, QStringLiteral("Height"), QStringLiteral("tall"), RegRoot::CurrentUser);
    try {
        modFunctions::subGetUserSettings();
        // Reached only if the load returned without raising.
        FAIL() << "no error raised";
    } catch (const AppError& e) {
        // The error's source names the loader with an "Error" suffix.
        EXPECT_EQ(e.source, QStringLiteral("modFunctions.subGetUserSettingsError"));
    }
}
