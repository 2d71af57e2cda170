#pragma once
// Numbered interface texts: the program's own table, replaced text by text by
// the language pack chosen in "Interface Language".

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

namespace modFunctions {
// Throws (raise mode) when neither the pack nor the table knows the number.
QString funLoadResString(qint32 number, const QString& insert1 = {}, const QString& insert2 = {},
                         const QString& insert3 = {}, const QString& insert4 = {});
}

namespace modGlobalFunctions {
// Six rows (code, native name, translator, charset, western name, displayable),
// one column per language, the built-in one first.
using LanguageList = QVector<QStringList>;  // [column][row]
LanguageList funFindLangPacks();
void subResetFonts(QWidget* window);
void subSetCharset(QWidget* window, qint16 charset);
}  // namespace modGlobalFunctions

namespace resources {
// The program's own table only (no pack, no markers); nullptr when absent.
const QString* builtinText(qint32 number);
// The registry name (text 10006), always from the program's own table: it
// keys the settings store, the data folder and the scrambler.
QString registryName();
}  // namespace resources
