/*
 * Tests how the constants record is loaded from and saved to the Constants settings section, and
 * how its workstation half is pushed as a list of texts. Values are compared in their stored form
 * through the server and workstation bindings, so one comparison covers every bound field. A load
 * fills absent values with defaults, turns stored minutes into day fractions and caps the
 * workstation count. A bad value raises an error that names the load procedure and stops the load
 * at that value.
 */
#include "core/app_error.h"
#include "core/constants.h"
#include "core/constants_bindings.h"
#include "core/conversions.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

using namespace modGlobalFunctions;

namespace {
const QString kConstants = QStringLiteral("Constants");

// Every value of a record in its stored form, by value name.
QStringList storedForm(clsConstRecord record) {
    QStringList out;
    auto add = [&](const std::vector<settingstore::Binding>& bindings) {
        for (const auto& b : bindings) out << b.name + u'=' + settingstore::storedText(QString(), b);
    };
    add(settingstore::constantServerBindings(record));
    add(settingstore::constantWorkstationBindings(record));
    return out;
}

// Gives the fields distinct values, so that a value that survives a load, or a value that lands in
// the wrong place in the push, can be told apart.
clsConstRecord distinctRecord() {
    clsConstRecord r;
    r.cnxUdpPortServer = 5001; r.cnxUdpPortWksn = 5002; r.cnxBroardcastAdr = QStringLiteral("127.0.0.1");
    r.cnxMinSizeTmpFileStore = 70003; r.genScrCapCompressRatio = 71; r.genAdminLogon = QStringLiteral("boss");
    r.genCurrencySymb = QStringLiteral("<cur>");
    r.srvMaxSizeDbInfo = 11; r.srvMaxSizeDbWarn = 12; r.srvMaxSizeDbCrit = 13; r.srvHiddenLogoffTime = 14;
    r.srvCrdGenId = QStringLiteral("<id>"); r.srvCrdGenCredit = QStringLiteral("<cr>"); r.srvCrdGenPrice = QStringLiteral("<pr>");
    r.srvCrdGenLabel = QStringLiteral("<la>"); r.srvCrdGenTitle = QStringLiteral("<ti>"); r.srvCrdGenHeader = QStringLiteral("<he>");
    r.srvCrdGenFooter = QStringLiteral("<fo>"); r.srvPrintPageWarn = 15; r.srvPrintMargin = 2.25f; r.srvHeartBeatCheck = 16;
    r.srvGuiDispWksnNameInCompactView = 1; r.srvCrdKeepCredit = 0; r.srvCliKeepCredit = 0; r.srvConfirmPostpaidSessions = 1;
    r.srvHideCurrentCustomerUrl = 1; r.srvMaxNumWksns = 99;
    r.wksnSessionExpiryTime = 90.0 / 1440; r.wksnActivateDelayTime = 7.0 / 1440; r.wksnMaxNumUseAtempts = 21;
    r.wksnCnxBootDelay = 22; r.wksnCnxMinDelay = 23; r.wksnStartDelay = 24; r.wksnMuteVolWhenBlocked = 25;
    r.wksnDisableSessCloseButton = 26; r.wksnHideAllStatusWin = 27; r.wksnHeartBeatCheck = 28;
    r.wksnCheckSamePcAsServer = 29; r.wksnRebootOnSessionEnd = 30; r.wksnShutdownDelay = 31;
    r.wksnRegistryFlushInterval = 32;
    return r;
}
}  // namespace

TEST(Constants, AnEmptySectionLoadsEveryDefaultAndTheFirstSaveWritesAll41) {
    SettingsEnv env;
    clsConstRecord record = distinctRecord();
    // The section is empty, so the load replaces each distinct value with its default; comparing
    // against a default-built record checks every field at once.
    subGetConstServ(record);
    EXPECT_EQ(storedForm(record), storedForm(clsConstRecord{}));
    EXPECT_EQ(record.srvMaxNumWksns, 50);
    EXPECT_DOUBLE_EQ(record.wksnSessionExpiryTime, 5.0 / 1440);
    EXPECT_FLOAT_EQ(record.srvPrintMargin, 1.5f);

    // Saving the defaults writes all 41 values: the expiry of 5/1440 of a day is stored as 5
    // minutes, the margin as 1.5, and credit keeping as dword:1.
    subSetConstServ(record);
    EXPECT_EQ(SettingsEnv::store().valueNames(platform::RegRoot::LocalMachine, kConstants).size(), 41);
    EXPECT_EQ(SettingsEnv::stored(kConstants, QStringLiteral("wksnSessionExpiryTime")), QStringLiteral("5"));
    EXPECT_EQ(SettingsEnv::stored(kConstants, QStringLiteral("srvPrintMargin")), QStringLiteral("1.5"));
    EXPECT_EQ(SettingsEnv::stored(kConstants, QStringLiteral("srvCrdKeepCredit")), QStringLiteral("dword:1"));
    EXPECT_EQ(SettingsEnv::stored(kConstants, QStringLiteral("cnxUdpPortServer")), QStringLiteral("4647"));
    EXPECT_EQ(SettingsEnv::stored(kConstants, QStringLiteral("cnxBroardcastAdr")), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(SettingsEnv::stored(kConstants, QStringLiteral("wksnMaxNumUseAtempts")), QStringLiteral("3"));
}

TEST(Constants, SaveThenLoadKeepsEveryValue) {
    SettingsEnv env;
    clsConstRecord saved = distinctRecord();
    subSetConstServ(saved);
    clsConstRecord loaded;
    subGetConstServ(loaded);
    EXPECT_EQ(storedForm(loaded), storedForm(saved));
    // 90/1440 of a day, which is 90 minutes, is stored as 90.
    EXPECT_EQ(SettingsEnv::stored(kConstants, QStringLiteral("wksnSessionExpiryTime")), QStringLiteral("90"));
}

TEST(Constants, StoredValuesLoadWithTheirRules) {
    struct Case {
        const char* name;
        platform::RegValue stored;
        std::function<double(const clsConstRecord&)> field;
        double expected;
    };
    // 400 workstations are capped to 150, while 150 and 0 pass through; minute values become day
    // fractions (90 gives 0.0625); 2.25 is read with a dot; a dword 0 loads as 0; and 2.5 for the
    // heart-beat check loads as 2.
    const Case cases[] = {
        {"srvMaxNumWksns", QStringLiteral("400"), [](auto& r) { return r.srvMaxNumWksns; }, 150},
        {"srvMaxNumWksns", QStringLiteral("150"), [](auto& r) { return r.srvMaxNumWksns; }, 150},
        {"srvMaxNumWksns", QStringLiteral("0"), [](auto& r) { return r.srvMaxNumWksns; }, 0},
        {"wksnSessionExpiryTime", QStringLiteral("5"), [](auto& r) { return r.wksnSessionExpiryTime; }, 5.0 / 1440},
        {"wksnActivateDelayTime", QStringLiteral("90"), [](auto& r) { return r.wksnActivateDelayTime; }, 90.0 / 1440},
        {"srvPrintMargin", QStringLiteral("2.25"), [](auto& r) { return r.srvPrintMargin; }, 2.25},
        {"srvCrdKeepCredit", qint32(0), [](auto& r) { return r.srvCrdKeepCredit; }, 0},
        {"wksnCnxBootDelay", QStringLiteral("120000"), [](auto& r) { return r.wksnCnxBootDelay; }, 120000},
        {"srvHeartBeatCheck", QStringLiteral("2.5"), [](auto& r) { return r.srvHeartBeatCheck; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsEnv env(QLocale(QLocale::German, QLocale::Germany));  // "." whatever the locale's separator
        SettingsEnv::put(kConstants, QLatin1String(c.name), c.stored);
        clsConstRecord record;
        subGetConstServ(record);
        EXPECT_DOUBLE_EQ(c.field(record), c.expected);
    }
}

// A value that is no number, or does not fit its field, stops the load there:
// the values before it (in alphabetical order) are loaded, the later ones and
// the whole workstation half keep what they held.
TEST(Constants, ABadValueStopsTheLoadInAlphabeticalOrder) {
    // In both runs, srvCrdGenId and srvCrdGenTitle sort before srvHeartBeatCheck and are loaded;
    // srvHiddenLogoffTime, srvMaxNumWksns and every wksn value come after it and are not.
    for (const QString bad : {QStringLiteral("abc"), QStringLiteral("40000")}) {
        SCOPED_TRACE(bad.toStdString());
        SettingsEnv env;
        SettingsEnv::put(kConstants, QStringLiteral("srvHeartBeatCheck"), bad);
        SettingsEnv::put(kConstants, QStringLiteral("srvCrdGenTitle"), QStringLiteral("before"));
        SettingsEnv::put(kConstants, QStringLiteral("srvHiddenLogoffTime"), QStringLiteral("9"));
        SettingsEnv::put(kConstants, QStringLiteral("wksnStartDelay"), QStringLiteral("7"));
        // Starting from distinct values shows that the fields the stopped load never reached keep
        // 14, 99 and 24.
        clsConstRecord record = distinctRecord();
        try {
            subGetConstServ(record);
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, kRaisedErrorNumber);
            EXPECT_EQ(e.source, QStringLiteral("modGlobalFunctions.subGetConstServError"));
        }
        EXPECT_EQ(record.srvCrdGenTitle, QStringLiteral("before"));
        EXPECT_EQ(record.srvCrdGenId, QStringLiteral("</crdNumber>"));  // before it, absent: the default
        EXPECT_EQ(record.srvHiddenLogoffTime, 14);                      // after it: untouched
        EXPECT_EQ(record.srvMaxNumWksns, 99);
        EXPECT_EQ(record.wksnStartDelay, 24);
        EXPECT_TRUE(env.logText().contains(QStringLiteral("modGlobalFunctions.subGetConstServError")));
    }
}

TEST(Constants, TheWorkstationHalfIsPushedInItsOrder) {
    // Twenty-one texts in a fixed order that is not alphabetical; the two delay times go out as
    // day fractions through funDblToStr, not as the minutes that the section stores.
    const QStringList expected = {
        QStringLiteral("127.0.0.1"), QStringLiteral("70003"), QStringLiteral("5001"), QStringLiteral("5002"),
        QStringLiteral("boss"), QStringLiteral("<cur>"), QStringLiteral("71"), funDblToStr(7.0 / 1440),
        QStringLiteral("29"), QStringLiteral("22"), QStringLiteral("23"), QStringLiteral("26"),
        QStringLiteral("28"), QStringLiteral("27"), QStringLiteral("21"), QStringLiteral("25"),
        QStringLiteral("30"), QStringLiteral("32"), funDblToStr(90.0 / 1440), QStringLiteral("31"),
        QStringLiteral("24")};
    EXPECT_EQ(funConstWksnPushFields(distinctRecord()), expected);
}
