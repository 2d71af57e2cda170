// Language packs: reading texts through a pack and listing the installed ones.

#include "core/app_error.h"
#include "core/language_pack.h"
#include "core/resources.h"
#include "core/settings.h"
#include "support/temp_env.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A temporary program folder holding copies of the test packs, selected as the
// folder the packs are looked for in.
class PackFolder : public ::testing::Test {
protected:
    PackFolder() : oldLanguage(strInterfaceLanguage) { resources::setLanguagePackFolder(dir.path()); }
    ~PackFolder() override {
        resources::setLanguagePackFolder({});
        strInterfaceLanguage = oldLanguage;
    }

    // Copies the test library built as `built` into the folder as `name`.
    void install(const QString& built, const QString& name = {}) {
        const QString from = QStringLiteral(TEST_LANGPACK_DIR "/") + built;
        ASSERT_TRUE(QFile::copy(from, dir.filePath(name.isEmpty() ? built : name))) << from.toStdString();
        resources::LanguagePack::forgetAll();
    }
    void installFile(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    TempEnv env;
    QTemporaryDir dir;
    QString oldLanguage;
};

const QStringList kBuiltInColumn{"rorizarur_en", "English", "RorizArur team", "0", "English", "True"};
}  // namespace

TEST_F(PackFolder, PackTextsReplaceOwnTextsButNeverBlankThem) {
    install("rorizarur_xx.so");
    strInterfaceLanguage = "rorizarur_xx";
    using modFunctions::funLoadResString;
    EXPECT_EQ(funLoadResString(10000), "Pack title");
    EXPECT_EQ(funLoadResString(10101), QStringLiteral("คุณป้อนรหัสผ่านไม่ถูกต้อง."));  // the pack's text is empty
    EXPECT_EQ(funLoadResString(10001), "h");                                          // the pack has none
    EXPECT_EQ(funLoadResString(10050, "X"), "Pack only X");  // a number only the pack knows
    EXPECT_EQ(funLoadResString(10105, "A", "B"), QStringLiteral("α\r\nA|B\t"));
    EXPECT_THROW(funLoadResString(10009), AppError);

    // A change of language takes effect with the next text read.
    strInterfaceLanguage = "rorizarur_en";
    EXPECT_EQ(funLoadResString(10000), "RorizArur -Derava & Dovera");
    EXPECT_THROW(funLoadResString(10050), AppError);
    strInterfaceLanguage = "rorizarur_xx";
    EXPECT_EQ(funLoadResString(10000), "Pack title");
}

TEST_F(PackFolder, PackCannotMoveTheRegistryName) {
    install("rorizarur_xx.so");
    strInterfaceLanguage = "rorizarur_xx";
    EXPECT_EQ(modFunctions::funLoadResString(10006), "RorizArurSv");
    EXPECT_EQ(resources::registryName(), "RorizArurSv");
}

TEST_F(PackFolder, WithoutAUsablePackTheOwnTextsAreUsedSilently) {
    install("rorizarur_notapack.so");
    installFile("rorizarur_bad.so", "not a library");
    QDir().mkpath(dir.filePath("sub"));
    install("rorizarur_xx.so", "sub/rorizarur_xx.so");
    // A code is a file name of the program's folder, never a path.
    for (const char* code : {"rorizarur_th", "rorizarur_notapack", "rorizarur_bad", "sub/rorizarur_xx", ""}) {
        strInterfaceLanguage = code;
        EXPECT_EQ(modFunctions::funLoadResString(10000), "RorizArur -Derava & Dovera") << code;
    }
    EXPECT_TRUE(env.logText().isEmpty());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(PackFolder, WithNoPacksTheListHoldsOnlyTheBuiltInLanguage) {
    const auto list = modGlobalFunctions::funFindLangPacks();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], kBuiltInColumn);
}

TEST_F(PackFolder, ListsPacksAndSkipsLibrariesThatAreNoneOrNameless) {
    install("rorizarur_xx.so");
    install("rorizarur_el.so");
    install("rorizarur_el.so", "rorizarur_gr.so");  // the "?" rule is for Greek codes only
    install("rorizarur_nn.so");
    install("rorizarur_notapack.so");
    install("rorizarur_xx.so", "other_xx.so");      // not named after the program
    installFile("rorizarur_bad.so", "not a library");
    strInterfaceLanguage = "rorizarur_xx";          // the built-in column ignores the selected pack

    const auto list = modGlobalFunctions::funFindLangPacks();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], kBuiltInColumn);
    const QSet<QStringList> packs{list[1], list[2], list[3]};
    const QSet<QStringList> expected{
        {"rorizarur_xx", "Xxish", "Test translator", "222", "Test language", "True"},
        {"rorizarur_el", "????????", "", "161", "Greek", "False"},
        {"rorizarur_gr", "????????", "", "161", "Greek", "True"},
    };
    EXPECT_EQ(packs, expected);
}
