#include "core/date_texts.h"

#include <QList>
#include <optional>

namespace datetexts {

namespace {
// A format is quoted literals ('…', with '' for a quote), runs of one field
// letter, and single characters that stand for themselves.
struct Token {
    QString text;
    bool quoted = false;
    bool separator() const { return !quoted && text.size() == 1 && (text[0].isSpace() || text[0] == u','); }
};

QList<Token> tokens(const QString& format) {
    QList<Token> out;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        qsizetype j = i + 1;
        if (c == u'\'') {
            // Up to the closing quote; two quotes inside stand for one.
            while (j < n) {
                if (format[j] != u'\'') {
                    ++j;
                } else if (j + 1 < n && format[j + 1] == u'\'') {
                    j += 2;
                } else {
                    ++j;
                    break;
                }
            }
            out.append({format.mid(i, j - i), true});
        } else {
            if (c.isLetter() && c.unicode() < 128)
                while (j < n && format[j] == c) ++j;
            out.append({format.mid(i, j - i), false});
        }
        i = j;
    }
    return out;
}

bool isZone(const Token& t) { return !t.quoted && t.text.startsWith(u't'); }
}  // namespace

QString longTimeFormat(const QLocale& locale) {
    QList<Token> list = tokens(locale.timeFormat(QLocale::LongFormat));
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!isZone(list[i])) continue;
        list.removeAt(i);
        // "(t)": the brackets go with the zone.
        if (i > 0 && i < list.size() && list[i - 1].text == QLatin1String("(") && list[i].text == QLatin1String(")")) {
            list.removeAt(i);
            list.removeAt(i - 1);
        }
        --i;
    }
    while (!list.isEmpty() && list.first().separator()) list.removeFirst();
    while (!list.isEmpty() && list.last().separator()) list.removeLast();
    QString format;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Two blanks left where the zone stood between them become one.
        if (i > 0 && list[i].separator() && list[i - 1].separator() && list[i].text == list[i - 1].text) continue;
        format += list[i].text;
    }
    return format;
}

namespace {
// What the texts of one locale share: the long time format, and the short
// date of the day last shown (a journal's million instants fall on a few
// hundred days, one after the other).
struct LocaleTexts {
    QLocale locale;
    QString timeFormat;
    QDate date;
    QString dateText;
};

LocaleTexts& textsOf(const QLocale& locale) {
    thread_local std::optional<LocaleTexts> texts;
    if (!texts || texts->locale != locale) texts = LocaleTexts{locale, longTimeFormat(locale), {}, {}};
    return *texts;
}
}  // namespace

QString longTime(const QTime& time) {
    const QLocale locale;
    return locale.toString(time, textsOf(locale).timeFormat);
}

QString generalDate(const QDate& date, const QTime& time) {
    // Day zero of the day numbers is "no date": the instant shows as its time only.
    if (date == QDate(1899, 12, 30)) return longTime(time);
    const QLocale locale;
    LocaleTexts& texts = textsOf(locale);
    if (texts.date != date || texts.dateText.isNull()) {
        texts.dateText = locale.toString(date, QLocale::ShortFormat);
        texts.date = date;
    }
    QString text = texts.dateText;
    if (time != QTime(0, 0)) text += u' ' + locale.toString(time, texts.timeFormat);
    return text;
}

QString generalDate(const QDateTime& local) { return generalDate(local.date(), local.time()); }

}  // namespace datetexts
