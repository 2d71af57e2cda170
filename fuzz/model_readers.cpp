#include "model_readers.h"

#include <QByteArrayView>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace fuzzlink::readers {

namespace {

constexpr qsizetype kTagLength = 20;
constexpr char kEnd[] = "%$&######MessageEnd#";
constexpr char kSeparator[] = "%$&####PayloadToken#";
// The calendar's day numbers: 1 January 100 to the last moment of
// 31 December 9999.
constexpr double kFirstDay = -657'434;
constexpr double kAfterLastDay = 2'958'466;

// Decimal text, "." its separator, "," between groups of three digits in
// its whole part ("12,345"), with an optional sign and exponent, spaces
// around it allowed; none for anything else (a number too large for a double
// reads as an infinity).
std::optional<double> decimal(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    const auto digit = [&](qsizetype k) { return k < n && t.at(k) >= u'0' && t.at(k) <= u'9'; };
    QByteArray plain;  // the text without its group separators
    const auto take = [&] { plain += char(t.at(i++).unicode()); };
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-')) take();
    qsizetype digits = 0;
    while (digit(i)) take(), ++digits;
    if (digits > 0 && digits <= 3 && i < n && t.at(i) == u',') {
        while (i < n && t.at(i) == u',') {
            if (!(digit(i + 1) && digit(i + 2) && digit(i + 3)) || digit(i + 4)) return std::nullopt;
            ++i;
            take(), take(), take();
            digits += 3;
        }
    }
    if (i < n && t.at(i) == u'.') {
        take();
        while (digit(i)) take(), ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (t.at(i) == u'e' || t.at(i) == u'E')) {
        take();
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-')) take();
        if (!digit(i)) return std::nullopt;
        while (digit(i)) take();
    }
    if (i != n) return std::nullopt;
    return std::strtod(plain.constData(), nullptr);
}

// An infinity or "not a number" written as a word ("inf", "-Infinity",
// "NaN"): no number, yet no day either.
bool infinite(const QString& text) {
    QString t = text.trimmed().toLower();
    if (t.startsWith(u'+') || t.startsWith(u'-')) t.remove(0, 1);
    return t == QLatin1String("inf") || t == QLatin1String("infinity") || t == QLatin1String("nan");
}

template <typename T>
T whole(const QString& text) {
    const auto v = decimal(text);
    if (!v) throw Malformed{};
    const double r = std::nearbyint(*v);  // the default rounding: half to even
    if (!(r >= std::numeric_limits<T>::min() && r <= std::numeric_limits<T>::max())) throw Malformed{};
    return static_cast<T>(r);
}

}  // namespace

QByteArray tag(const char* name) {
    const QByteArray n(name);
    return QByteArray("%$&") + QByteArray(16 - n.size(), '#') + n + '#';
}

QString text(QByteArrayView bytes) {
    // Windows-874 from 0x80: the euro, the ellipsis, the quotes, bullet and
    // dashes, a no-break space, then the Thai block in order (U+0E01 to
    // U+0E3A from 0xA1, U+0E3F to U+0E5B from 0xDF); 0 where it defines none.
    static const char16_t upper[128] = {
        0x20AC, 0, 0, 0, 0, 0x2026, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        char16_t u = b;
        if (b >= 0xA1 && b <= 0xDA) u = char16_t(0x0E01 + (b - 0xA1));
        else if (b >= 0xDF && b <= 0xFB) u = char16_t(0x0E3F + (b - 0xDF));
        else if (b == 0xA0) u = 0x00A0;
        else if (b >= 0x80) u = b < 0xA0 && upper[b - 0x80] ? upper[b - 0x80] : u'?';
        out.append(QChar(u));
    }
    return out;
}

QByteArray namelessPayload(const QByteArray& payload) {
    constexpr qsizetype kFieldBytes = 4096;
    const QByteArray separator = QByteArray(kSeparator);
    QList<QByteArray> fields;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = payload.indexOf(separator, from);
        const QByteArray field = payload.mid(from, (at < 0 ? payload.size() : at) - from);
        fields << (field.size() > 2 * kFieldBytes ? field.first(kFieldBytes) + field.last(kFieldBytes) : field);
        if (at < 0) break;
        from = at + separator.size();
    }
    return fields.join(separator);
}

QString name(const QString& reported) { return reported.left(50); }

QString account(const QString& field) { return field.size() > 255 ? field.left(255) + QStringLiteral("…") : field; }

std::optional<float> amount(const QString& text) {
    if (text.count(u'.') + text.count(u',') > 1) return std::nullopt;
    QString point = text;
    point.replace(u',', u'.');
    const auto v = decimal(point);
    if (!v || !(*v >= 0 && *v <= 10'000'000)) return std::nullopt;
    return static_cast<float>(*v == 0 ? 0.0 : *v);  // never -0
}

bool takeMessage(QByteArray& buffer, QByteArray& tag, QByteArray& payload) {
    const qsizetype end = buffer.indexOf(QByteArrayView(kEnd));
    if (end < 0) return false;
    const QByteArray message = buffer.left(end);
    buffer.remove(0, end + qsizetype(sizeof kEnd - 1));
    tag = message.left(kTagLength);
    payload = message.mid(std::min(kTagLength, message.size()));
    return true;
}

namespace {
// Cut at every separator; an empty text has no field and a separator at its
// very end makes no empty last field.
QStringList cut(const QString& text, const QString& separator, qsizetype most) {
    QStringList f;
    qsizetype from = 0;
    while (from < text.size() && f.size() < most) {
        const qsizetype at = text.indexOf(separator, from);
        f << text.mid(from, at < 0 ? -1 : at - from);
        if (at < 0) break;
        from = at + separator.size();
    }
    return f;
}
}  // namespace

QStringList fields(const QString& payload) {
    return cut(payload, QLatin1String(kSeparator), std::numeric_limits<qsizetype>::max());
}

QStringList resumeFields(const QString& payload) {
    QStringList f = cut(payload, QStringLiteral("#"), 11);
    for (qsizetype i = 0; i < f.size(); ++i) {
        const qsizetype widest = i == 9 ? 255 : 64;
        if (f[i].size() > widest) f[i] = f[i].left(widest) + QStringLiteral("…");
    }
    return f;
}

qint16 int16(const QString& text) { return whole<qint16>(text); }
qint32 int32(const QString& text) { return whole<qint32>(text); }
bool numeric(const QString& text) {
    const auto v = decimal(text);
    return v && std::isfinite(*v);
}

double day(const QString& text) {
    const auto v = decimal(text);
    if (!v) {
        if (infinite(text)) throw Malformed{};
        return 0;
    }
    if (!(*v >= kFirstDay && *v < kAfterLastDay)) throw Malformed{};
    return *v;
}

bool truth(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    const auto v = decimal(t);
    if (!v || !std::isfinite(*v)) throw Malformed{};
    return *v != 0;
}

QString adapterAddress(const QString& text) {
    const auto hex = [](QChar c) { return std::isxdigit(c.unicode()) && c.unicode() < 128; };
    QString digits;
    if (text.size() == 12) {
        for (QChar c : text)
            if (!hex(c)) return {};
        digits = text;
    } else {
        if (text.size() != 17) return {};
        const QChar sep = text.at(2);
        if (sep != u':' && sep != u'-') return {};
        for (qsizetype i = 0; i < 17; ++i) {
            if (i % 3 == 2 ? text.at(i) != sep : !hex(text.at(i))) return {};
            if (i % 3 != 2) digits += text.at(i);
        }
    }
    return digits.toUpper();
}

}  // namespace fuzzlink::readers
