#include "core/resources.h"

#include "core/app_error.h"
#include "resources/string_table.h"

#include <QHash>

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

QString registryName() { return *builtinText(10006); }
}  // namespace resources

namespace modFunctions {
QString funLoadResString(qint32 number, const QString& insert1, const QString& insert2, const QString& insert3,
                         const QString& insert4) {
    return guardRaise(QStringLiteral("modFunctions.funLoadResStringError"), [&] {
        const QString* own = resources::builtinText(number);
        if (!own) throw AppError(326, QStringLiteral("Resource with identifier '%1' not found").arg(number));
        QString text = *own;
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
LanguageList funFindLangPacks() { return {}; }
void subResetFonts(QWidget*) {}
void subSetCharset(QWidget*, qint16) {}
}  // namespace modGlobalFunctions
