#pragma once
// A language pack loaded from its shared library (the C interface of
// resources/language_pack_abi.h). Loaded packs are kept for the rest of the run,
// one per language code, so reading hundreds of captions does not load a
// library hundreds of times; a change of "Interface Language" still takes effect
// with the next text read, since each read looks the current code up.

#include <QString>
#include <memory>
#include <optional>

class QLibrary;

namespace resources {

class LanguagePack {
public:
    // The pack of a language code, or nullptr when the program's folder holds
    // no pack of that name (no file, not a loadable library, or no
    // clsResources_GetResStr). Codes that are not plain file names never load.
    static std::shared_ptr<const LanguagePack> forCode(const QString& code);
    // Forgets every answer of forCode, so that the folder is looked at again.
    static void forgetAll();

    // Each answer is empty (nullopt) when the pack cannot give it.
    std::optional<QString> resStr(qint32 number) const;
    std::optional<QString> langName() const;
    std::optional<QString> langNameWestern() const;
    std::optional<QString> tradName() const;
    std::optional<qint32> charset() const;

    explicit LanguagePack(std::unique_ptr<QLibrary> library);
    ~LanguagePack();

private:
    std::unique_ptr<QLibrary> library_;
    // Resolved once at load; a null pointer is an operation the pack lacks.
    const char* (*getResStr_)(qint32) = nullptr;
    const char* (*getLangName_)() = nullptr;
    const char* (*getLangNameWestern_)() = nullptr;
    const char* (*getTradName_)() = nullptr;
    qint32 (*getCharset_)() = nullptr;
};

// The folder that holds the packs: the program's folder unless a test set
// another one (an empty text restores the program's folder). Setting it
// forgets the loaded packs.
QString languagePackFolder();
void setLanguagePackFolder(const QString& folder);

}  // namespace resources
