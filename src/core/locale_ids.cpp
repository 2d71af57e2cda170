/*
 * Maps a QLocale to a Windows locale identifier, and an identifier to a language-pack suffix, each
 * by a linear scan of one table. Chained, French of Canada becomes 0x0C0C and then "_fr", and any
 * unlisted locale becomes 0 and then "_en".
 */
#include "core/locale_ids.h"

namespace localeids {

namespace {
// One language-and-territory pair with its identifier and suffix. Many rows share a suffix, but
// each pair and each identifier appears only once, so either lookup finds at most one row.
struct LocaleRow {
    QLocale::Language language;
    QLocale::Territory territory;
    // The key that languageSuffix searches by.
    qint32 id;
    const char* suffix;
};

// Only the identifiers that choose a language pack. Spanish of Spain is
// 0x0C0A (the modern sort); 0x040A, the traditional sort, is not listed and
// so falls back to English, like every identifier not in this table.
constexpr LocaleRow kRows[] = {
    {QLocale::German, QLocale::Germany, 0x0407, "_de"},
    {QLocale::German, QLocale::Switzerland, 0x0807, "_de"},
    {QLocale::German, QLocale::Austria, 0x0C07, "_de"},
    {QLocale::German, QLocale::Luxembourg, 0x1007, "_de"},
    {QLocale::German, QLocale::Liechtenstein, 0x1407, "_de"},
    {QLocale::Greek, QLocale::Greece, 0x0408, "_el"},
    {QLocale::French, QLocale::France, 0x040C, "_fr"},
    {QLocale::French, QLocale::Belgium, 0x080C, "_fr"},
    {QLocale::French, QLocale::Canada, 0x0C0C, "_fr"},
    {QLocale::French, QLocale::Switzerland, 0x100C, "_fr"},
    {QLocale::French, QLocale::Luxembourg, 0x140C, "_fr"},
    {QLocale::French, QLocale::Monaco, 0x180C, "_fr"},
    {QLocale::Hungarian, QLocale::Hungary, 0x040E, "_hu"},
    {QLocale::Italian, QLocale::Italy, 0x0410, "_it"},
    {QLocale::Dutch, QLocale::Netherlands, 0x0413, "_nl"},
    {QLocale::Dutch, QLocale::Belgium, 0x0813, "_nl"},
    {QLocale::Portuguese, QLocale::Brazil, 0x0416, "_br"},
    {QLocale::Turkish, QLocale::Turkey, 0x041F, "_tr"},
    {QLocale::Spanish, QLocale::Mexico, 0x080A, "_es"},
    {QLocale::Spanish, QLocale::Spain, 0x0C0A, "_es"},
    {QLocale::Spanish, QLocale::Guatemala, 0x100A, "_es"},
    {QLocale::Spanish, QLocale::CostaRica, 0x140A, "_es"},
    {QLocale::Spanish, QLocale::Panama, 0x180A, "_es"},
    {QLocale::Spanish, QLocale::DominicanRepublic, 0x1C0A, "_es"},
    {QLocale::Spanish, QLocale::Venezuela, 0x200A, "_es"},
    {QLocale::Spanish, QLocale::Colombia, 0x240A, "_es"},
    {QLocale::Spanish, QLocale::Peru, 0x280A, "_es"},
    {QLocale::Spanish, QLocale::Argentina, 0x2C0A, "_es"},
    {QLocale::Spanish, QLocale::Ecuador, 0x300A, "_es"},
    {QLocale::Spanish, QLocale::Chile, 0x340A, "_es"},
    {QLocale::Spanish, QLocale::Uruguay, 0x380A, "_es"},
    {QLocale::Spanish, QLocale::Paraguay, 0x3C0A, "_es"},
    {QLocale::Spanish, QLocale::Bolivia, 0x400A, "_es"},
    {QLocale::Spanish, QLocale::ElSalvador, 0x440A, "_es"},
    {QLocale::Spanish, QLocale::Honduras, 0x480A, "_es"},
    {QLocale::Spanish, QLocale::Nicaragua, 0x4C0A, "_es"},
    {QLocale::Spanish, QLocale::PuertoRico, 0x500A, "_es"},
};
}  // namespace

qint32 windowsLocaleId(const QLocale& locale) {
    // Both language and territory must match. Portuguese of Portugal finds no row, since only
    // Brazil is listed, and falls through to the end.
    for (const LocaleRow& row : kRows)
        if (row.language == locale.language() && row.territory == locale.territory()) return row.id;
    // 0 is no identifier in the table, so languageSuffix maps it to "_en".
    return 0;
}

QString languageSuffix(qint32 localeId) {
    // Identifiers are unique in the table, so the first match is the only one.
    for (const LocaleRow& row : kRows)
        if (row.id == localeId) return QLatin1String(row.suffix);
    // Every identifier not in the table, 0 included, gets English.
    return QStringLiteral("_en");
}

}  // namespace localeids
