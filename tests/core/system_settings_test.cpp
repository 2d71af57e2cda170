/*
 * These tests cover how the system settings are loaded and saved. subGetConstServ first fills
 * conConstRecord; subGetSystemSettings then reads hive values into the program's globals, applying
 * defaults, limits and conversions. subSetSystemSettings writes the globals back. Each test
 * prepares empty hives and a fixed locale through SettingsEnv, seeds raw values with put and loads
 * in that order. It then checks the globals, the raw stored text, or files in the data folder. The
 * language-suffix table, the choice of the default server MAC and the round trip over
 * settingstore::systemBindings are checked here as well.
 */
#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/locale_ids.h"
#include "core/logger.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/system_settings.h"
#include "settings_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::RegRoot;

namespace {
// The default log file and interface language names are the program name plus a suffix, for
// example ".log" or "_en".
QString program(const char* suffix) { return appinfo::programName() + QLatin1String(suffix); }

// Start-up order: the constants first (the settings need some of them).
void loadAll() {
    modGlobalFunctions::subGetConstServ(conConstRecord);
    modFunctions::subGetSystemSettings();
}

// An ASSERT in this void helper returns only from the helper; the calling test keeps running.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}
QByteArray readFile(const QString& path) {
    QFile f(path);
    // A fixed "<missing>" text makes a missing file show up plainly in a failed comparison,
    // instead of looking like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(SystemSettings, AnEmptyRegistryLoadsTheDefaults) {
    SettingsEnv env;
    const QString data = env.dataFolder();
    // With the locale fixed to English (United States), every global below comes from a default.
    loadAll();

    EXPECT_EQ(strAdminPassword, QString());
    EXPECT_EQ(strMonetarySymbol, QLocale().currencySymbol());
    EXPECT_EQ(strMonetaryFormat, QStringLiteral("# ### ##0.#0 </currSymbol>"));
    EXPECT_EQ(intDaysInMonth, 30);
    EXPECT_EQ(strLogFilePath, data + u'/' + program(".log"));
    EXPECT_EQ(strInterfaceLanguage, program("_en"));
    EXPECT_EQ(intInterfaceLanguageCharset, 0);
    EXPECT_EQ(lngWorkstationCount, 24);
    EXPECT_EQ(intActivateSelfService, 1);
    EXPECT_EQ(intUsageDefault, 2);
    EXPECT_EQ(intLoggedURLTimeSpan, 1);
    EXPECT_EQ(intDefaultState, 2);
    EXPECT_TRUE(arrMacAddresses.isEmpty());
    EXPECT_EQ(intLockNoCommonGroup, 0);
    EXPECT_EQ(lngLockedDrives, 4);
    EXPECT_EQ(strDBPath, data + QStringLiteral("/rorizarur.mdb"));
    EXPECT_EQ(strDBBackupPath, data);
    EXPECT_EQ(intDBMaxBackups, 4);
    // The default computer name is lower case and at most 15 characters long.
    EXPECT_EQ(strServerComputerName, strServerComputerName.toLower());
    EXPECT_LE(strServerComputerName.size(), 15);
    // The server address is derived from the server MAC, not stored separately.
    EXPECT_EQ(strServerIPAddress, modIPHelper::funGetIPfromMac(strServerMacAddress));
    EXPECT_EQ(lngServerPort, 4646);
    EXPECT_TRUE(blnAutoWksnConnection);
    EXPECT_EQ(intConfigWizard, 0);
    EXPECT_EQ(intConfigWizardUser, 1);
    EXPECT_TRUE(arrCardTypes.isEmpty());
    EXPECT_EQ(intCliEnableExpiry, 1);
    EXPECT_EQ(sngCliBonusThreshold, 0.0f);
    EXPECT_EQ(intPostPaidSubMode, 2);
    // Defaults pass through their day-number texts.
    EXPECT_NEAR(dblPostPaidMinBilledTime, 5.0 / 1440, 1e-12);
    EXPECT_EQ(dblPostPaidGraceTime, 0);
    // Times of day are fractions of a day: 20:00 is 20/24 and 07:00 is 7/24.
    EXPECT_NEAR(dblOffPeakStart, 20.0 / 24, 1e-12);
    EXPECT_NEAR(dblOffPeakStop, 7.0 / 24, 1e-12);
    EXPECT_EQ(intCrdMsgDelay2, 2);
    EXPECT_EQ(strCnxTestPort, QStringLiteral("80"));
    EXPECT_EQ(arrStatsTimeIntervals, QStringList{QStringLiteral("0.5")});
    EXPECT_EQ(intGraphStopTime, 24);
    EXPECT_EQ(strLogoPath, data + QStringLiteral("/logo.png"));
    EXPECT_EQ(strMsgPathSessionPaused, data + QStringLiteral("/sessionpaused.rtf"));
    EXPECT_EQ(strCleanupIEHomePagePath, QStringLiteral("about:blank"));
    EXPECT_EQ(strBatchEndPath, data + QStringLiteral("/session_batch_end.bat"));
    EXPECT_EQ(intBatchWindowStyle, 1);
    EXPECT_EQ(intForbidNetscape, 1);
    EXPECT_TRUE(arrForbiddenApps.isEmpty());
}

// Loading never makes a database password: the first start makes one with
// its database (the database tests). An empty value stays empty, which keeps
// a plain database file openable.
TEST(SystemSettings, AnEmptyDatabasePasswordStaysEmpty) {
    SettingsEnv env;
    loadAll();
    // The first load writes nothing for the missing value, and a stored empty text loads as empty
    // and stays stored as empty.
    EXPECT_EQ(strDBPassword, QString());
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("DB"), QStringLiteral("Password")), QStringLiteral("<absent>"));
    SettingsEnv::put(QStringLiteral("DB"), QStringLiteral("Password"), QString());
    loadAll();
    EXPECT_EQ(strDBPassword, QString());
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("DB"), QStringLiteral("Password")), QString());
}

TEST(SystemSettings, StoredValuesAndTheirDerivations) {
    struct Case {
        const char* section;
        const char* name;
        platform::RegValue stored;
        std::function<QString()> loaded;
        QString expected;
    };
    auto n = [](auto v) { return QString::number(v); };
    // Worked cases: a monetary format without the currency tag gets " </currSymbol>" appended,
    // while one that has the tag is kept. Max Backups 50 loads as 20 and 0 stays 0. An automatic
    // connection value of 2 or 0 loads as false. A workstation count of 500 loads as 50 and 0 as
    // 1, and an srvMaxNumWksns of 0 also gives 1. MAC records split on '#', forbidden apps split
    // on '*', and a scrambled password loads as its plain text.
    const Case cases[] = {
        {"Postpaid Selfservice", "Sub Mode", qint32(3), [&] { return n(intPostPaidSubMode); }, "3"},
        {"General", "Config Wizard", QStringLiteral("1"), [&] { return n(intPostPaidSubMode); }, "1"},
        {"General", "Monetary format", QStringLiteral("#,##0.00"), [] { return strMonetaryFormat; }, "#,##0.00 </currSymbol>"},
        {"General", "Monetary format", QStringLiteral("</currSymbol>#,##0.00"), [] { return strMonetaryFormat; }, "</currSymbol>#,##0.00"},
        {"DB", "Max Backups", QStringLiteral("50"), [&] { return n(intDBMaxBackups); }, "20"},
        {"DB", "Max Backups", QStringLiteral("0"), [&] { return n(intDBMaxBackups); }, "0"},
        {"Server", "Automatic workstation connection", qint32(2), [&] { return n(blnAutoWksnConnection); }, "0"},
        {"Server", "Automatic workstation connection", qint32(0), [&] { return n(blnAutoWksnConnection); }, "0"},
        {"Workstations", "Number of workstations", QStringLiteral("10"), [&] { return n(lngWorkstationCount); }, "10"},
        {"Workstations", "Number of workstations", QStringLiteral("500"), [&] { return n(lngWorkstationCount); }, "50"},
        {"Workstations", "Number of workstations", QStringLiteral("0"), [&] { return n(lngWorkstationCount); }, "1"},
        {"Constants", "srvMaxNumWksns", QStringLiteral("0"), [&] { return n(lngWorkstationCount); }, "1"},
        {"Workstations", "Mac Addresses", QStringLiteral("AA#pc1#45000.5#BB#pc2#45001"),
         [] { return arrMacAddresses.join(u'|'); }, "AA|pc1|45000.5|BB|pc2|45001"},
        {"Disconnected Killed Apps", "Fobidden Apps", QStringLiteral("a.exe*b.exe"),
         [] { return arrForbiddenApps.join(u'|'); }, "a.exe|b.exe"},
        {"Time ratios", "Off peak Start time", QStringLiteral("0.75"), [&] { return n(dblOffPeakStart); }, "0.75"},
        {"General", "Password", scrambler::scramblePassword(QStringLiteral("ผู้ดูแล"), QStringLiteral("RorizArurSv")),
         [] { return strAdminPassword; }, "ผู้ดูแล"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.name);
        SettingsEnv env;
        // The stored value is written as given, either a number or text, so each case also fixes
        // the type the loader has to accept.
        SettingsEnv::put(QLatin1String(c.section), QLatin1String(c.name), c.stored);
        loadAll();
        EXPECT_EQ(c.loaded(), c.expected);
    }
}

TEST(SystemSettings, TheLocaleChoosesTheInterfaceLanguageAndCharset) {
    struct Case {
        QLocale locale;
        const char* suffix;
    };
    // Only some country variants keep their language: Spanish in the United States, Italian in
    // Switzerland and Portuguese in Portugal fall back to "_en".
    const Case cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), "_es"},     {QLocale(QLocale::Spanish, QLocale::Argentina), "_es"},
        {QLocale(QLocale::Spanish, QLocale::UnitedStates), "_en"}, {QLocale(QLocale::German, QLocale::Austria), "_de"},
        {QLocale(QLocale::French, QLocale::Canada), "_fr"},    {QLocale(QLocale::Italian, QLocale::Switzerland), "_en"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "_br"}, {QLocale(QLocale::Portuguese, QLocale::Portugal), "_en"},
        {QLocale(QLocale::Dutch, QLocale::Belgium), "_nl"},    {QLocale(QLocale::Turkish, QLocale::Turkey), "_tr"},
        {QLocale(QLocale::Hungarian, QLocale::Hungary), "_hu"}, {QLocale(QLocale::Thai, QLocale::Thailand), "_en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(localeids::languageSuffix(localeids::windowsLocaleId(c.locale)), QLatin1String(c.suffix));
    }
    EXPECT_EQ(localeids::languageSuffix(0x0C0A), QStringLiteral("_es"));
    EXPECT_EQ(localeids::languageSuffix(0x040A), QStringLiteral("_en"));  // Spanish, traditional sort

    // Loading under a Greek locale sets both the language name and the charset number from the
    // locale.
    SettingsEnv env(QLocale(QLocale::Greek, QLocale::Greece));
    loadAll();
    EXPECT_EQ(strInterfaceLanguage, program("_el"));
    EXPECT_EQ(intInterfaceLanguageCharset, 161);
}

TEST(SystemSettings, MissingMessageFilesAreCopiedFromTheirLanguageVersions) {
    SettingsEnv env;
    const QDir data(env.dataFolder());
    // The interface language "<program>_fr" selects "fr_" as the prefix of the source files.
    SettingsEnv::put(QStringLiteral("General"), QStringLiteral("Interface Language"), program("_fr"));
    writeFile(data.filePath("fr_intro.rtf"), "intro fr");
    writeFile(data.filePath("fr_blocked.rtf"), "blocked fr");
    writeFile(data.filePath("blocked.rtf"), "blocked mine");
    writeFile(data.filePath("en_nocredit.rtf"), "nocredit en");
    writeFile(data.filePath("fr_card_template.html"), "template fr");
    // A missing intro.rtf is copied from fr_intro.rtf. The existing blocked.rtf is kept, and
    // en_nocredit.rtf is not used as a fallback.
    loadAll();  // no "Generated cards" folder: the template is left missing, quietly

    EXPECT_EQ(readFile(data.filePath("intro.rtf")), "intro fr");
    EXPECT_EQ(readFile(data.filePath("blocked.rtf")), "blocked mine");
    EXPECT_FALSE(data.exists("nocredit.rtf"));
    EXPECT_FALSE(data.exists("Generated cards/card_template.html"));

    // Once the "Generated cards" folder exists, the next load copies the French template into it.
    data.mkdir("Generated cards");
    loadAll();
    EXPECT_EQ(readFile(data.filePath("Generated cards/card_template.html")), "template fr");

    // A language without a code copies nothing.
    SettingsEnv::put(QStringLiteral("General"), QStringLiteral("Interface Language"), QStringLiteral("custom_fr"));
    QFile::remove(data.filePath("intro.rtf"));
    loadAll();
    EXPECT_FALSE(data.exists("intro.rtf"));
}

TEST(SystemSettings, TheServerMacDefaultIsTheFirstEthernetAdapterWithAnAddress) {
    auto adapter = [](qint32 type, const char* mac, QStringList ips) {
        IPAdapterInfo a;
        a.Type = type;
        a.MacAddress = QLatin1String(mac);
        a.IPAddresses = ips;
        return a;
    };
    const QVector<IPAdapterInfo> adapters = {
        adapter(24, "000000000000", {QStringLiteral("127.0.0.1")}),
        adapter(6, "111111111111", {}),
        adapter(6, "222222222222", {QStringLiteral("0.0.0.0"), QStringLiteral("10.0.0.2")}),
        adapter(23, "333333333333", {QStringLiteral("10.0.0.3")}),
        adapter(6, "444444444444", {QStringLiteral("192.168.1.4")}),
        adapter(6, "555555555555", {QStringLiteral("192.168.1.5")}),
    };
    EXPECT_EQ(settingstore::serverMacDefault(adapters), QStringLiteral("444444444444"));
    EXPECT_EQ(settingstore::serverMacDefault(adapters.mid(0, 4)), QString());
}

// A stored text that does not convert stops the load at that value and is
// raised; what was loaded before it stays loaded.
TEST(SystemSettings, AValueThatDoesNotConvertStopsTheLoad) {
    // "abc" and "40000" each make Follow Interval fail to convert.
    for (const QString bad : {QStringLiteral("abc"), QStringLiteral("40000")}) {
        SCOPED_TRACE(bad.toStdString());
        SettingsEnv env;
        SettingsEnv::put(QStringLiteral("General"), QStringLiteral("Number of days in month"), QStringLiteral("28"));
        SettingsEnv::put(QStringLiteral("Workstations"), QStringLiteral("Follow Interval"), bad);
        SettingsEnv::put(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("5000"));
        // Port is preset to 1, so an unchanged 1 after the error shows that the load stopped
        // before reading the stored 5000.
        lngServerPort = 1;
        modGlobalFunctions::subGetConstServ(conConstRecord);
        try {
            modFunctions::subGetSystemSettings();
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, kRaisedErrorNumber);
            EXPECT_EQ(e.source, QStringLiteral("modFunctions.subGetSystemSettingsError"));
        }
        EXPECT_EQ(intDaysInMonth, 28);
        EXPECT_EQ(lngServerPort, 1);
    }
}

// Every saved setting comes back as it was; the values their owners write
// are left alone, and the constants are written too.
TEST(SystemSettings, SaveThenLoadKeepsEverySetting) {
    SettingsEnv env;
    loadAll();
    const QString key = SettingsEnv::key();
    // Each binding pairs a stored name with a pointer to its global. The visit below gives every
    // target a distinct value of its own type, based on its position i, and skips std::monostate
    // bindings.
    const auto bindings = settingstore::systemBindings(key);
    int i = 0;
    for (const auto& b : bindings) {
        ++i;
        std::visit([&](auto p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, std::monostate>) return;
            else if constexpr (std::is_same_v<T, qint16> || std::is_same_v<T, qint32>) *p = T(1 + i % 15);
            else if constexpr (std::is_same_v<T, bool>) *p = i % 2;
            else if constexpr (std::is_same_v<T, float>) *p = 1.25f + i;
            else if constexpr (std::is_same_v<T, double>) *p = 0.125 + i;
            else if constexpr (std::is_same_v<T, QString>) *p = env.root() + QStringLiteral("/v%1 ไทย </currSymbol>").arg(i);
            else if constexpr (std::is_same_v<T, QStringList>) *p = {QStringLiteral("a%1").arg(i), QStringLiteral("b")};
        }, b.target);
    }
    conConstRecord.genAdminLogon = QStringLiteral("boss");
    QStringList expected;
    // The expected texts are built from the in-memory values before saving, so they do not depend
    // on what the save writes.
    for (const auto& b : bindings) expected << b.name + u'=' + settingstore::storedText(key, b);
    modFunctions::subSetSystemSettings();

    // Password, Config Wizard and Mac Addresses are written elsewhere by their owners, so saving
    // leaves them absent. The constants are saved too, which puts genAdminLogon in the hive.
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("General"), QStringLiteral("Password")), QStringLiteral("<absent>"));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("General"), QStringLiteral("Config Wizard")), QStringLiteral("<absent>"));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Workstations"), QStringLiteral("Mac Addresses")), QStringLiteral("<absent>"));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Constants"), QStringLiteral("genAdminLogon")), QStringLiteral("boss"));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Server"), QStringLiteral("Automatic workstation connection")),
              QStringLiteral("dword:%1").arg(int(blnAutoWksnConnection)));
    // The database password is not stored as its plain text.
    EXPECT_NE(SettingsEnv::stored(QStringLiteral("DB"), QStringLiteral("Password")), strDBPassword);

    // Names as stored files hold them, misspellings included, with their types.
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Workstations\\Messages"), QStringLiteral("2st Card message delay")),
              QString::number(intCrdMsgDelay2));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Disconnected Killed Apps"), QStringLiteral("Forbid Netscqpe")),
              QString::number(intForbidNetscape));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Disconnected Killed Apps"), QStringLiteral("Fobidden Apps")),
              arrForbiddenApps.join(u'*'));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Workstations"), QStringLiteral("Activate workstations")),
              QStringLiteral("dword:%1").arg(intActivateClients));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Workstations\\Locks"), QStringLiteral("Locked Drives")),
              QStringLiteral("dword:%1").arg(lngLockedDrives));
    EXPECT_EQ(SettingsEnv::stored(QStringLiteral("Workstations"), QStringLiteral("Number of workstations")),
              QString::number(lngWorkstationCount));

    // Resetting the constants means genAdminLogon can only come back from the hive.
    conConstRecord = clsConstRecord{};
    loadAll();
    EXPECT_EQ(conConstRecord.genAdminLogon, QStringLiteral("boss"));
    QStringList actual;
    for (const auto& b : bindings) actual << b.name + u'=' + settingstore::storedText(key, b);
    for (int k = 0; k < expected.size(); ++k) {
        const auto& b = bindings[size_t(k)];
        if (!b.saved) continue;  // loaded from what their owners stored
        EXPECT_EQ(actual[k], expected[k]);
    }
}
