/*
 * Binds the machine-wide system settings to the program's globals and keeps the database password
 * values beside them. systemBindings lists each setting with its section, name, storage type,
 * global and default, plus step entries and then-callbacks that fix up or derive globals from
 * values bound earlier in the list. subGetSystemSettings hands that list to settingstore::load,
 * and subSetSystemSettings hands it to settingstore::save inside one store batch. The password
 * helpers go to the registry store directly and pass values through the scrambler. The
 * damaged-hive helpers turn the store's reports into resource texts.
 */
#include "core/system_settings.h"

#include "core/adapter_address.h"
#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/locale_ids.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>

// Paths join the data folder and its file names with "/", the separator of
// this platform.

namespace settingstore {

namespace {
// The storage types handed to the settings operations: each intValue picks text (SZ) or dword (DW)
// for its value, and the stored type must stay as listed for a setting to be read back the same
// way.
constexpr qint32 SZ = modINIFileFunctions::REG_SZ, DW = modINIFileFunctions::REG_DWORD;

// Host of the Internet connection test when none is set: a public web server
// reached on port 80; example.com is reserved for exactly such uses.
// A public host that exists to be probed on port 80. Tests and CI point the
// test at 127.0.0.1 or switch it off.
const QString kDefaultTestServer = QStringLiteral("connectivitycheck.gstatic.com");

// Joins the data folder and a file name with "/", e.g. data folder "/srv/data" and "logo.png" give
// "/srv/data/logo.png".
QString inDataFolder(const QString& fileName) { return strDataFolder + u'/' + fileName; }

// The five message files that copyMissingLanguageFiles fills in from language-prefixed copies; the
// same names are the defaults of the message path bindings under "Workstations\Message paths".
const QStringList kMessageFiles = {QStringLiteral("intro.rtf"), QStringLiteral("blocked.rtf"),
                                   QStringLiteral("nocredit.rtf"), QStringLiteral("sessionend.rtf"),
                                   QStringLiteral("sessionpaused.rtf")};
}  // namespace

// The host name is cut to 15 characters before lower-casing, e.g. "Front-Desk-Workstation" becomes
// "front-desk-work".
QString computerName() { return QSysInfo::machineHostName().left(15).toLower(); }

// Makes a fresh random database password, stores it scrambled under "DB"/"Password" for the
// machine, and returns the plain text to the caller; rescramblePasswords calls it when no database
// password is stored and ignores the result.
QString storeNewDatabasePassword(const QString& appKey) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString password;
    // 24 characters, each picked from the 62 letters and digits; sizeof minus one leaves out the
    // string's terminating null, so bounded yields an index from 0 to 61.
    for (int i = 0; i < 24; ++i)
        password += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet - 1))]);
    modINIFileFunctions::SetRegSettings(appKey, QStringLiteral("DB"), QStringLiteral("Password"),
                                        scrambler::scramblePassword(password, appKey), SZ);
    return password;
}

// Empty unless the store reports a damaged copy of the machine hive. Otherwise the text starts
// with a blank line, followed by resource text 11042 filled with the hive path and the copy's
// path.
QString damagedMachineHiveNote(const QString& appKey) {
    const platform::RegistryStore& store = platform::RegistryStore::forApp(appKey);
    const QString copy = store.damagedCopy(platform::RegRoot::LocalMachine);
    if (copy.isEmpty()) return {};
    return QStringLiteral("\r\n\r\n") +
           modFunctions::funLoadResString(11042, store.hivePath(platform::RegRoot::LocalMachine), copy);
}

// The machine root is checked before the user root, so when both have an unkept copy only the
// machine one is reported, through resource text 11045 with its file, copy and reason. Empty when
// neither root has one.
QString unkeptDamagedHiveText(const QString& appKey) {
    const platform::RegistryStore& store = platform::RegistryStore::forApp(appKey);
    for (const platform::RegRoot root : {platform::RegRoot::LocalMachine, platform::RegRoot::CurrentUser}) {
        if (const auto unkept = store.unkeptCopy(root))
            return modFunctions::funLoadResString(11045, unkept->file, unkept->copy, unkept->reason);
    }
    return {};
}

namespace {
// Value name under "DB" holding the database password kept from before a change, stored scrambled
// like the current one.
const QString kPreviousPassword = QStringLiteral("Previous Password");

// Turns a false from a store write into AppError 1021 naming the machine hive path and the store's
// last error, so a caller never goes on as if the value were written.
void requireWritten(bool written, platform::RegistryStore& store) {
    if (!written)
        throw AppError(1021, QStringLiteral("The settings file %1 could not be written (%2)")
                                 .arg(store.hivePath(platform::RegRoot::LocalMachine), store.lastError()));
}
}  // namespace

// The store itself rather than the settings operations: those cannot tell an
// empty text (a plain file's key) from none.
std::optional<QString> previousDatabasePassword(const QString& appKey) {
    // Read from the machine root of the store, so an absent value and an empty one stay apart.
    const auto stored =
        platform::RegistryStore::forApp(appKey).value(platform::RegRoot::LocalMachine, QStringLiteral("DB"), kPreviousPassword);
    // No stored value: nullopt, which callers can tell from an empty password.
    if (!stored) return std::nullopt;
    // get_if yields null when the stored value holds another type than text; that case is then
    // unscrambled as empty text.
    const auto* text = std::get_if<QString>(&*stored);
    return scrambler::unscramblePassword(text ? *text : QString(), appKey);
}

// Written straight to the store rather than through SetRegSettings, so a failed write throws at
// once through requireWritten.
void storePreviousDatabasePassword(const QString& appKey, const QString& password) {
    platform::RegistryStore& store = platform::RegistryStore::forApp(appKey);
    requireWritten(store.setValue(platform::RegRoot::LocalMachine, QStringLiteral("DB"), kPreviousPassword,
                                  scrambler::scramblePassword(password, appKey)),
                   store);
}

// Removes the kept previous password; a delete the store reports as failed throws AppError 1021.
void forgetPreviousDatabasePassword(const QString& appKey) {
    platform::RegistryStore& store = platform::RegistryStore::forApp(appKey);
    requireWritten(store.deleteValue(platform::RegRoot::LocalMachine, QStringLiteral("DB"), kPreviousPassword), store);
}

// Picks the MAC address of the first listed adapter of Type 6 whose first IP address exists and is
// not 0.0.0.0. The adapters' order decides between several candidates, and no match gives an empty
// text.
QString serverMacDefault(const QVector<IPAdapterInfo>& adapters) {
    for (const IPAdapterInfo& a : adapters)
        if (a.Type == 6 && !a.IPAddresses.isEmpty() && a.IPAddresses.first() != QLatin1String("0.0.0.0"))
            return a.MacAddress;
    return {};
}

// Matches the whole interface language against the program name, an underscore and each code, e.g.
// the program name followed by "_de" gives "de". Any other value, including an unlisted language,
// gives an empty code.
QString fileLanguageCode(const QString& interfaceLanguage) {
    static const char* const kCodes[] = {"en", "fr", "de", "es", "it", "br", "el", "hu", "nl", "tr"};
    for (const char* code : kCodes)
        if (interfaceLanguage == appinfo::programName() + u'_' + QLatin1String(code)) return QLatin1String(code);
    return {};
}

void copyMissingLanguageFiles(const QString& dataFolder, const QString& code) {
    // An empty code copies nothing, so an unlisted interface language leaves missing message files
    // missing.
    if (code.isEmpty()) return;
    const QDir folder(dataFolder);
    // QFile::copy never replaces an existing file and reports a missing
    // source or folder as a plain false, which is ignored here.
    for (const QString& name : kMessageFiles)
        if (!folder.exists(name)) QFile::copy(folder.filePath(code + u'_' + name), folder.filePath(name));
    // The copy's source lies in the data folder itself, e.g. "fr_card_template.html", while the
    // target sits in its "Generated cards" subfolder.
    const QString cardTemplate = QStringLiteral("Generated cards/card_template.html");
    if (!folder.exists(cardTemplate))
        QFile::copy(folder.filePath(code + QStringLiteral("_card_template.html")), folder.filePath(cardTemplate));
}

// Built anew on each call, and the same list serves both load and save, so a setting added here is
// also written back unless it is marked notSaved. Section names with a backslash, such as
// "Workstations\Locks", name subsections.
std::vector<Binding> systemBindings(const QString& appKey) {
    const QString G = QStringLiteral("General"), W = QStringLiteral("Workstations"),
                  L = QStringLiteral("Workstations\\Locks"), D = QStringLiteral("DB"), S = QStringLiteral("Server"),
                  Ca = QStringLiteral("Cards"), Cl = QStringLiteral("Clients"),
                  P = QStringLiteral("Postpaid Selfservice"), R = QStringLiteral("Time ratios"),
                  M = QStringLiteral("Workstations\\Messages"), I = QStringLiteral("Internet connection testing"),
                  St = QStringLiteral("Stats"), MP = QStringLiteral("Workstations\\Message paths"),
                  SC = QStringLiteral("Session Cleanup"), SB = QStringLiteral("Session Batch"),
                  K = QStringLiteral("Disconnected Killed Apps");
    // The system's default locale picks the default interface language suffix and the charset
    // default, which is 161 for the Greek locale and 0 for every other.
    const qint32 localeId = localeids::windowsLocaleId(QLocale());

    // The steps and then-callbacks in this list read globals bound by entries above them. For
    // example, the Sub Mode default reads intConfigWizard, which is bound earlier, and the
    // language file step reads strInterfaceLanguage and strDataFolder. "Config Wizard" is bound
    // twice, the second time in the user root, to its own global.
    return {
        // "General"; the administrator password is written only by its dialog and the wizard.
        passwordValue(G, QStringLiteral("Password"), strAdminPassword).notSaved(),
        textValue(G, QStringLiteral("Monetary symbol"), strMonetarySymbol)
            .withDefault([] { return QVariant(modGlobalFunctions::funGetCurrencySymbol()); }),
        textValue(G, QStringLiteral("Monetary format"), strMonetaryFormat, QStringLiteral("# ### ##0.#0")).then([] {
            // The check uses conConstRecord.genCurrencySymb, not strMonetarySymbol. With format "#
            // ### ##0.#0" and symbol "€", the result is "# ### ##0.#0 €", and a format already
            // holding the symbol is kept as it is.
            if (!strMonetaryFormat.contains(conConstRecord.genCurrencySymb))
                strMonetaryFormat += u' ' + conConstRecord.genCurrencySymb;
        }),
        intValue(G, QStringLiteral("Number of days in month"), SZ, intDaysInMonth, 30),
        textValue(G, QStringLiteral("Log file path"), strLogFilePath)
            .withDefault([] { return QVariant(inDataFolder(appinfo::programName() + QStringLiteral(".log"))); }),
        textValue(G, QStringLiteral("Interface Language"), strInterfaceLanguage,
                  appinfo::programName() + localeids::languageSuffix(localeId)),
        intValue(G, QStringLiteral("Interface Language Charset"), DW, intInterfaceLanguageCharset,
                 localeId == localeids::kGreek ? 161 : 0),

        // The tile count: the owner's choice survives a restart.
        intValue(W, QStringLiteral("Number of workstations"), SZ, lngWorkstationCount, 24).then([] {
            // The upper bound is raised to at least 1 so that the clamp's lower bound never
            // exceeds it. For example, a stored 80 with srvMaxNumWksns 50 gives 50, a stored 0
            // gives 1, and a maximum of 0 gives 1.
            lngWorkstationCount = std::clamp<qint32>(lngWorkstationCount, 1, std::max<qint32>(1, conConstRecord.srvMaxNumWksns));
        }),
        intValue(W, QStringLiteral("Start Force Connected"), DW, intStartForceConnected, 0),
        intValue(W, QStringLiteral("Activate Self Service"), DW, intActivateSelfService, 1),
        intValue(W, QStringLiteral("Activate Self Service PrePaid"), DW, intActivateSelfServicePrePaid, 1),
        intValue(W, QStringLiteral("Activate Cards"), DW, intActivateCards, 1),
        intValue(W, QStringLiteral("Activate workstations"), DW, intActivateClients, 1),
        intValue(W, QStringLiteral("Usage Default"), DW, intUsageDefault, 2),
        intValue(W, QStringLiteral("Follow Interval"), SZ, intFollowInterval, 5),
        intValue(W, QStringLiteral("Hide Card Number"), SZ, intHideCardNumber, 0),
        intValue(W, QStringLiteral("Log URLs"), SZ, intLogURLs, 0),
        intValue(W, QStringLiteral("Logged URL time span"), SZ, intLoggedURLTimeSpan, 1),
        intValue(W, QStringLiteral("Enable Pause"), SZ, intEnablePause, 0),
        intValue(W, QStringLiteral("Default state"), SZ, intDefaultState, 2),
        intValue(W, QStringLiteral("Default mode"), SZ, intDefaultMode, 1),
        intValue(W, QStringLiteral("Modify Lockdown"), DW, intModifyLockdown, 1),
        // Written only by the known-workstation list.
        listValue(W, QStringLiteral("Mac Addresses"), arrMacAddresses, QStringLiteral("#")).notSaved(),

        intValue(L, QStringLiteral("No Close"), DW, intLockNoClose, 1),
        intValue(L, QStringLiteral("No Admin tools"), DW, intLockNoAdminTools, 1),
        intValue(L, QStringLiteral("No CPL"), DW, intLockNoCPL, 1),
        intValue(L, QStringLiteral("Lock Desktop"), DW, intLockDesktop, 1),
        intValue(L, QStringLiteral("Lock IE"), DW, intLockIE, 1),
        intValue(L, QStringLiteral("No Common Group"), DW, intLockNoCommonGroup, 0),
        intValue(L, QStringLiteral("No File System Access"), DW, intLockNoFileSystemAccess, 1),
        intValue(L, QStringLiteral("No File System Access Type"), DW, intLockNoFileSystemAccessType, 0),
        intValue(L, QStringLiteral("Locked Drives"), DW, lngLockedDrives, 4),

        textValue(D, QStringLiteral("Path"), strDBPath)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("rorizarur.mdb"))); }),
        textValue(D, QStringLiteral("Backup Path"), strDBBackupPath).withDefault([] { return QVariant(strDataFolder); }),
        // No password is built into the program: the first start makes one
        // when it creates the database. An empty value stays empty: the
        // database is then a plain file.
        passwordValue(D, QStringLiteral("Password"), strDBPassword),
        intValue(D, QStringLiteral("Backup"), DW, intDBBackup, 1),
        intValue(D, QStringLiteral("Max Backups"), SZ, intDBMaxBackups, 4).then([] {
            // Only an upper cap of 20 is applied; a stored 0 or a negative count passes unchanged.
            if (intDBMaxBackups > 20) intDBMaxBackups = 20;
        }),
        intValue(D, QStringLiteral("Backup to workstation"), DW, intDBBackupToWksn, 1),
        intValue(D, QStringLiteral("Compact as shutdown"), DW, intDBCompact, 1),

        step([] { strServerComputerName = computerName(); }),
        textValue(S, QStringLiteral("Mac address"), strServerMacAddress)
            .withDefault([] { return QVariant(serverMacDefault(modIPHelper::funGetIPAdapters())); })
            .then([] {
                // Compared with the adapters as listed (twelve upper-case
                // digits): an address stored in another form is the same
                // adapter. An adapter of another length is kept as stored.
                if (const QString mac = adapteraddress::canonical(strServerMacAddress); !mac.isEmpty())
                    strServerMacAddress = mac;
                // The server IP address is not a stored setting: it is looked up from the MAC
                // address on every load, after the address has been brought to its canonical form.
                strServerIPAddress = modIPHelper::funGetIPfromMac(strServerMacAddress);
            }),
        intValue(S, QStringLiteral("Port"), SZ, lngServerPort, 4646),
        flagValue(S, QStringLiteral("Automatic workstation connection"), blnAutoWksnConnection, 1),

        // Written only by the wizard, under both roots.
        intValue(G, QStringLiteral("Config Wizard"), SZ, intConfigWizard, 0).notSaved(),
        intValue(G, QStringLiteral("Config Wizard"), SZ, intConfigWizardUser, 1).notSaved().inUserRoot(),

        intValue(Ca, QStringLiteral("Card purge delta"), SZ, intCrdPurgeDelta, 1),
        intValue(Ca, QStringLiteral("Auto Card purge"), DW, intCrdAutoPurge, 1),
        intValue(Ca, QStringLiteral("List Update Interval"), SZ, intCrdListUpdateInterval, 20),
        listValue(Ca, QStringLiteral("Card Types"), arrCardTypes, QStringLiteral("#")),
        intValue(Ca, QStringLiteral("Bonus active"), DW, intCrdBonusActive, 0),
        singleValue(Ca, QStringLiteral("Bonus threshold"), sngCrdBonusThreshold, 0),
        dayValue(Ca, QStringLiteral("Bonus time"), dblCrdBonusTime, 0),
        intValue(Cl, QStringLiteral("Enable Expiry"), DW, intCliEnableExpiry, 1),
        intValue(Cl, QStringLiteral("Client purge delta"), SZ, intCliPurgeDelta, 1),
        intValue(Cl, QStringLiteral("Auto Client purge"), DW, intCliAutoPurge, 1),
        intValue(Cl, QStringLiteral("List Update Interval"), SZ, intCliListUpdateInterval, 20),
        intValue(Cl, QStringLiteral("Bonus active"), DW, intCliBonusActive, 0),
        singleValue(Cl, QStringLiteral("Bonus threshold"), sngCliBonusThreshold, 0),
        dayValue(Cl, QStringLiteral("Bonus time"), dblCliBonusTime, 0),

        intValue(P, QStringLiteral("Mode"), DW, intPostPaidMode, 1),
        intValue(P, QStringLiteral("Sub Mode"), DW, intPostPaidSubMode, 1)
            .withDefault([] { return QVariant(intConfigWizard < 1 ? 2 : 1); }),
        dayValue(P, QStringLiteral("End Time Increment"), dblPostPaidEndTimeIncrement, 5.0 / 1440),
        dayValue(P, QStringLiteral("Base Time Increment"), dblPostPaidBaseTimeIncrement, 5.0 / 1440),
        dayValue(P, QStringLiteral("Min Billed Time"), dblPostPaidMinBilledTime, 5.0 / 1440),
        dayValue(P, QStringLiteral("Grace Time"), dblPostPaidGraceTime, 0),

        intValue(R, QStringLiteral("Disconnected/connected"), SZ, intRatioDisconnected, 100),
        intValue(R, QStringLiteral("Off peak ratio"), SZ, intRatioOffPeak, 100),
        dayValue(R, QStringLiteral("Off peak Start time"), dblOffPeakStart, 20.0 / 24),
        dayValue(R, QStringLiteral("Off peak Stop time"), dblOffPeakStop, 7.0 / 24),

        intValue(M, QStringLiteral("Activate Card messages"), DW, intCrdMsgActive, 1),
        intValue(M, QStringLiteral("1st Card message delay"), SZ, intCrdMsgDelay1, 5),
        intValue(M, QStringLiteral("2st Card message delay"), SZ, intCrdMsgDelay2, 2),
        intValue(M, QStringLiteral("Activate Self service messages"), DW, intSelfServMsgActive, 0),
        singleValue(M, QStringLiteral("Self service message balance delta"), sngSelfServMsgBalanceDelta, 0),

        intValue(I, QStringLiteral("Activate testing"), DW, intCnxTestActive, 1),
        textValue(I, QStringLiteral("Test server name"), strCnxTestServer, kDefaultTestServer),
        textValue(I, QStringLiteral("Test server port"), strCnxTestPort, QStringLiteral("80")),
        intValue(I, QStringLiteral("Notify workstations"), DW, intCnxTestNotify, 1),

        listValue(St, QStringLiteral("Time intervals"), arrStatsTimeIntervals, QStringLiteral("#"),
                  modGlobalFunctions::funDblToStr(0.5)),
        intValue(St, QStringLiteral("Graph Start Time"), SZ, intGraphStartTime, 0),
        intValue(St, QStringLiteral("Graph Stop Time"), SZ, intGraphStopTime, 24),

        intValue(W, QStringLiteral("Modify Msg and Logo Files"), DW, intModifyMsgLogoFiles, 0),
        textValue(W, QStringLiteral("Logo path"), strLogoPath)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("logo.png"))); }),

        step([] { copyMissingLanguageFiles(strDataFolder, fileLanguageCode(strInterfaceLanguage)); }),

        textValue(MP, QStringLiteral("Intro"), strMsgPathIntro)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("intro.rtf"))); }),
        textValue(MP, QStringLiteral("Blocked"), strMsgPathBlocked)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("blocked.rtf"))); }),
        textValue(MP, QStringLiteral("No credit"), strMsgPathNoCredit)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("nocredit.rtf"))); }),
        textValue(MP, QStringLiteral("Session end"), strMsgPathSessionEnd)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("sessionend.rtf"))); }),
        textValue(MP, QStringLiteral("Session paused"), strMsgPathSessionPaused)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("sessionpaused.rtf"))); }),

        intValue(SC, QStringLiteral("Align Desktop Icons"), DW, intCleanupAlignIcons, 1),
        intValue(SC, QStringLiteral("Delete Document History"), DW, intCleanupDocHistory, 1),
        intValue(SC, QStringLiteral("Restore Background"), DW, intCleanupBackground, 0),
        textValue(SC, QStringLiteral("Restore Background Path"), strCleanupBackgroundPath),
        intValue(SC, QStringLiteral("Restore IE Settings"), DW, intCleanupIESettings, 1),
        intValue(SC, QStringLiteral("Restore IE Home Page"), DW, intCleanupIEHomePage, 1),
        textValue(SC, QStringLiteral("Restore IE Home Page Path"), strCleanupIEHomePagePath,
                  QStringLiteral("about:blank")),
        intValue(SC, QStringLiteral("Restore IM Settings"), DW, intCleanupIMSettings, 1),

        intValue(SB, QStringLiteral("Enable Start Batch"), DW, intBatchStartEnabled, 0),
        intValue(SB, QStringLiteral("Enable End Batch"), DW, intBatchEndEnabled, 0),
        textValue(SB, QStringLiteral("Start Batch Path"), strBatchStartPath)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("session_batch_start.bat"))); }),
        textValue(SB, QStringLiteral("End Batch Path"), strBatchEndPath)
            .withDefault([] { return QVariant(inDataFolder(QStringLiteral("session_batch_end.bat"))); }),
        intValue(SB, QStringLiteral("Window Style"), SZ, intBatchWindowStyle, 1),

        intValue(K, QStringLiteral("Forbid IE"), SZ, intForbidIE, 1),
        intValue(K, QStringLiteral("Forbid Mozilla"), SZ, intForbidMozilla, 1),
        intValue(K, QStringLiteral("Forbid Netscqpe"), SZ, intForbidNetscape, 1),
        intValue(K, QStringLiteral("Forbid OE"), SZ, intForbidOE, 1),
        listValue(K, QStringLiteral("Fobidden Apps"), arrForbiddenApps, QStringLiteral("*")),
    };
}

}  // namespace settingstore

namespace modFunctions {

// Loads every system setting into its global, with failures raised under the tag given to
// guardRaise.
void subGetSystemSettings() {
    guardRaise(QStringLiteral("modFunctions.subGetSystemSettingsError"), [] {
        const QString appKey = resources::registryName();
        settingstore::load(appKey, settingstore::systemBindings(appKey));
    });
}

void subSetSystemSettings() {
    guardRaise(QStringLiteral("modFunctions.subSetSystemSettingsError"), [] {
        const QString appKey = resources::registryName();
        // One write of the machine hive for all of them: the settings reach
        // the disk together or not at all, and a first save of some hundred
        // values does not stall the program with as many flushes.
        platform::RegistryStore& store = platform::RegistryStore::forApp(appKey);
        // The batch is opened before any value is written, so the saved bindings and the writes of
        // subSetConstServ all fall within its lifetime and reach the disk through the single
        // commit below.
        platform::RegistryStore::Batch batch(store);
        settingstore::save(appKey, settingstore::systemBindings(appKey));
        // Run after the bindings are saved and before the commit, inside the same batch.
        modGlobalFunctions::subSetConstServ(conConstRecord);
        // A failed commit raises the same AppError 1021 and text as requireWritten, naming the
        // machine hive path and the store's last error.
        if (!batch.commit())
            throw AppError(1021, QStringLiteral("The settings file %1 could not be written (%2)")
                                     .arg(store.hivePath(platform::RegRoot::LocalMachine), store.lastError()));
    });
}

}  // namespace modFunctions
