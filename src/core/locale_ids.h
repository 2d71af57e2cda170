#pragma once
// Windows locale identifiers for the locales whose interface language this
// program knows, and the language suffix each one selects.

#include <QLocale>
#include <QString>

namespace localeids {
// The identifier of a locale (language and territory), 0 for one that has
// no suffix of its own.
qint32 windowsLocaleId(const QLocale& locale);
// "_de", "_el", "_fr", "_hu", "_it", "_nl", "_br", "_tr", "_es", else "_en".
QString languageSuffix(qint32 localeId);
inline constexpr qint32 kGreek = 0x0408;
}  // namespace localeids
