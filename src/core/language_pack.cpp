/*
 * Loads language packs as shared libraries from the packs' folder and keeps each code's outcome, a
 * failed one included, until forgetAll or a change of folder clears it. forCode first checks that
 * the code is a plain name, that "<folder>/<code>.so" is a file, and that the library loads and
 * exports clsResources_GetResStr. The constructor then resolves the five entry points, any of
 * which may be missing. Each reader gives nullopt for a missing entry point or a null text, and
 * otherwise the text read as UTF-8.
 */
#include "core/language_pack.h"

#include "core/logger.h"
#include "resources/language_pack_abi.h"

#include <QFileInfo>
#include <QHash>
#include <QLibrary>

namespace resources {

namespace {
// An empty override means the program's folder; see languagePackFolder.
QString& folderOverride() {
    static QString folder;
    return folder;
}

// Both outcomes are kept: a code without a pack is not looked for again.
QHash<QString, std::shared_ptr<const LanguagePack>>& cache() {
    static QHash<QString, std::shared_ptr<const LanguagePack>> packs;
    return packs;
}

// The code names a file of the packs' folder; anything that could reach
// another folder is not a code.
bool isPlainName(const QString& code) {
    return !code.isEmpty() && code != QLatin1String(".") && code != QLatin1String("..") &&
           !code.contains(u'/') && !code.contains(u'\\') && !code.contains(QChar(0));
}

std::shared_ptr<const LanguagePack> load(const QString& code) {
    if (!isPlainName(code)) return nullptr;
    // For example, code "th" gives "<folder>/th.so", with no other extension tried.
    const QString path = languagePackFolder() + u'/' + code + QStringLiteral(".so");
    if (!QFileInfo(path).isFile()) return nullptr;
    auto library = std::make_unique<QLibrary>(path);
    // A library that loads but lacks clsResources_GetResStr counts as no pack, and forCode keeps
    // that null answer.
    if (!library->load() || !library->resolve("clsResources_GetResStr")) return nullptr;
    return std::make_shared<LanguagePack>(std::move(library));
}

// A null answer from the pack becomes nullopt rather than "", so callers can tell a missing text
// from an empty one.
std::optional<QString> answer(const char* text) {
    if (!text) return std::nullopt;
    return QString::fromUtf8(text);
}
}  // namespace

QString languagePackFolder() {
    return folderOverride().isEmpty() ? appinfo::programFolder() : folderOverride();
}

void setLanguagePackFolder(const QString& folder) {
    folderOverride() = folder;
    // The kept answers, null ones included, came from the old folder, so all of them must go.
    LanguagePack::forgetAll();
}

std::shared_ptr<const LanguagePack> LanguagePack::forCode(const QString& code) {
    auto it = cache().constFind(code);
    if (it != cache().constEnd()) return *it;
    auto pack = load(code);
    // Stored even when pack is null, so a missing code is not looked for again.
    cache().insert(code, pack);
    return pack;
}

// The libraries stay loaded (QLibrary's destructor does not unload): a reader
// may still hold a pack, and a handful of small libraries costs nothing.
void LanguagePack::forgetAll() { cache().clear(); }

LanguagePack::LanguagePack(std::unique_ptr<QLibrary> library) : library_(std::move(library)) {
    // Resolved again here because the constructor accepts any library, not only one that passed
    // load's check.
    getResStr_ = reinterpret_cast<clsResources_GetResStr_t>(library_->resolve("clsResources_GetResStr"));
    getLangName_ = reinterpret_cast<clsResources_Text_t>(library_->resolve("clsResources_GetLangName"));
    getLangNameWestern_ = reinterpret_cast<clsResources_Text_t>(library_->resolve("clsResources_GetLangNameWestern"));
    getTradName_ = reinterpret_cast<clsResources_Text_t>(library_->resolve("clsResources_GetTradName"));
    getCharset_ = reinterpret_cast<clsResources_GetCharset_t>(library_->resolve("clsResources_GetCharset"));
}

LanguagePack::~LanguagePack() = default;

std::optional<QString> LanguagePack::resStr(qint32 number) const {
    return getResStr_ ? answer(getResStr_(number)) : std::nullopt;
}
std::optional<QString> LanguagePack::langName() const { return getLangName_ ? answer(getLangName_()) : std::nullopt; }
std::optional<QString> LanguagePack::langNameWestern() const {
    return getLangNameWestern_ ? answer(getLangNameWestern_()) : std::nullopt;
}
std::optional<QString> LanguagePack::tradName() const { return getTradName_ ? answer(getTradName_()) : std::nullopt; }
std::optional<qint32> LanguagePack::charset() const {
    return getCharset_ ? std::optional<qint32>(getCharset_()) : std::nullopt;
}

}  // namespace resources
