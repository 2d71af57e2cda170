#pragma once
// Numbered interface texts: the program's own table, replaced text by text by
// the language pack chosen in "Interface Language" (see
// resources/language_pack_abi.h for what a pack is).

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

namespace modFunctions {
// The pack's text of the number, else the program's own, with its markers
// replaced: "</resNewLine>" CR LF, "</resTab>" TAB, "</resInsert1>" to
// "</resInsert4>" the inserts, in this order (so an insert may carry a later
// insert's marker, but not a line break marker). Throws (raise mode) when
// neither the pack nor the table knows the number.
QString funLoadResString(qint32 number, const QString& insert1 = {}, const QString& insert2 = {},
                         const QString& insert3 = {}, const QString& insert4 = {});
}

namespace modGlobalFunctions {
// Six rows (code, native name, translator, charset, western name, displayable),
// one column per language, the built-in one first.
using LanguageList = QVector<QStringList>;  // [column][row]
LanguageList funFindLangPacks();
// Every control of the window gets the interface face (interfaceFontFace()),
// grid headers follow their grid.
void subResetFonts(QWidget* window);
// Qt picks the glyphs of every script through font fallback, so a font needs
// no character set: the number is only kept on each control (property
// "charset") for code that wants to know it.
void subSetCharset(QWidget* window, qint16 charset);
}  // namespace modGlobalFunctions

namespace resources {
// The program's own table only (no pack, no markers); nullptr when absent.
const QString* builtinText(qint32 number);
// The registry name (text 10006), always from the program's own table: it
// keys the settings store, the data folder and the scrambler, which a
// language pack must not be able to move.
QString registryName();
// The one face of the windows' controls: the desktop's general sans-serif face.
QString interfaceFontFace();
// The windows are laid out in twips for a face of 8.25 points: the program's
// default font is the interface face at that size, whatever size the desktop
// prefers, so that captions fit the places the layouts give them.
constexpr double kInterfaceFontPoints = 8.25;
void useInterfaceFont();
}  // namespace resources
