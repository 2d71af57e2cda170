#include "core/resources.h"

#include "core/app_error.h"
#include "core/language_pack.h"
#include "core/logger.h"
#include "core/settings.h"
#include "resources/string_table.h"

#include <QDir>
#include <QHash>

namespace {
// The registry name keys the settings store, the data folder and the
// scrambler: a pack that renamed it would lose every setting and password.
constexpr qint32 kRegistryNameText = 10006;

QString ownText(qint32 number) {
    const QString* own = resources::builtinText(number);
    if (!own) throw AppError(326, QStringLiteral("Resource with identifier '%1' not found").arg(number));
    return *own;
}

QString builtinLanguageCode() { return appinfo::programName() + QStringLiteral("_en"); }
}  // namespace

namespace resources {
const QString* builtinText(qint32 number) {
    static const QHash<qint32, QString> table = [] {
        QHash<qint32, QString> t;
        const StringEntry* e = stringTable();
        for (int i = 0; i < stringTableSize(); ++i) t.insert(e[i].number, QString::fromUtf8(e[i].text));
        return t;
    }();
    auto it = table.constFind(number);
    return it == table.constEnd() ? nullptr : &*it;
}

QString registryName() { return ownText(kRegistryNameText); }
}  // namespace resources

namespace modFunctions {
QString funLoadResString(qint32 number, const QString& insert1, const QString& insert2, const QString& insert3,
                         const QString& insert4) {
    return guardRaise(QStringLiteral("modFunctions.funLoadResStringError"), [&] {
        QString text;
        if (number != kRegistryNameText) {
            if (auto pack = resources::LanguagePack::forCode(strInterfaceLanguage))
                text = pack->resStr(number).value_or(QString());
        }
        if (text.isEmpty()) text = ownText(number);
        // Most texts hold no marker: they are returned as they stand, without
        // six searches through them (the tiles ask for theirs twice a second).
        if (!text.contains(QLatin1String("</res"))) return text;
        text.replace(QLatin1String("</resNewLine>"), QLatin1String("\r\n"));
        text.replace(QLatin1String("</resTab>"), QLatin1String("\t"));
        text.replace(QLatin1String("</resInsert1>"), insert1);
        text.replace(QLatin1String("</resInsert2>"), insert2);
        text.replace(QLatin1String("</resInsert3>"), insert3);
        text.replace(QLatin1String("</resInsert4>"), insert4);
        return text;
    });
}
}  // namespace modFunctions

namespace modGlobalFunctions {
LanguageList funFindLangPacks() {
    return guardRaise(QStringLiteral("modGlobalFunctions.funFindLangPacksError"), [] {
        // The built-in language's names come from the program's own table
        // whatever pack is selected.
        LanguageList list;
        list.append({builtinLanguageCode(), ownText(10014), ownText(10045), QStringLiteral("0"), ownText(1),
                     QStringLiteral("True")});

        // The listing looks at the folder afresh: packs may have been added
        // or removed since the last time.
        resources::LanguagePack::forgetAll();
        const QStringList entries =
            QDir(resources::languagePackFolder())
                .entryList({appinfo::programName() + QStringLiteral("*.so")}, QDir::Files, QDir::Unsorted);
        for (const QString& entry : entries) {
            const QString code = entry.left(entry.indexOf(QLatin1String(".so"), 0, Qt::CaseInsensitive));
            const auto pack = resources::LanguagePack::forCode(code);
            if (!pack) continue;

            QString nativeName, translator, westernName, charset = QStringLiteral("0");
            QString displayable = QStringLiteral("True");
            if (auto v = pack->langName()) nativeName = *v;
            if (auto v = pack->langNameWestern()) westernName = *v;
            if (auto v = pack->tradName()) translator = *v;
            if (auto v = pack->charset()) charset = QString::number(*v);

            // A Greek name whose letters the pack's code page lacked arrives as
            // question marks: offer it, but as a language that cannot be shown.
            if (code.right(2).toLower() == QLatin1String("el") && nativeName.startsWith(u'?'))
                displayable = QStringLiteral("False");
            if (nativeName.isEmpty()) continue;
            list.append({code, nativeName, translator, charset, westernName, displayable});
        }
        return list;
    });
}
}  // namespace modGlobalFunctions
