#pragma once
// The legacy single-byte code page the workstations and the stored scrambled
// passwords use (Windows-874 by default; RORIZARUR_CODEPAGE names another one
// that iconv knows).

#include <QByteArray>
#include <QString>

namespace codepage {
QString name();
QByteArray fromUnicode(const QString& text);  // unmappable characters become '?'
QString toUnicode(const QByteArray& bytes);
}  // namespace codepage
