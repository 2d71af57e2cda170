#include "server/protocol.h"

#include "core/app_error.h"
#include "core/codepage.h"
#include "core/conversions.h"
#include "core/helpers.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace protocol {

QByteArray makeTag(QByteArrayView name) {
    QByteArray tag("%$&");
    tag.append(QByteArray(16 - name.size(), '#'));
    tag.append(name);
    tag.append('#');
    return tag;
}

namespace {
bool isAscii(QByteArrayView bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// A field that holds either of these would be cut in the wrong place.
void checkField(QByteArrayView tag, const QByteArray& field) {
    if (field.contains(kEndTag) || field.contains(kSeparator))
        throw AppError(kFieldHoldsTagError,
                       QStringLiteral("A field of %1 holds a protocol tag; the message is not sent")
                           .arg(QString::fromLatin1(tag)));
}

QByteArray build(QByteArrayView tag, const QStringList& fields, bool terminated) {
    QByteArray out;
    out.reserve(kTagLength * 2 + fields.size() * (kTagLength + 8));
    out.append(tag);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0 && !terminated) out.append(kSeparator);
        const QByteArray bytes = toWire(fields.at(i));
        checkField(tag, bytes);
        out.append(bytes);
        if (terminated) out.append(kSeparator);
    }
    out.append(kEndTag);
    return out;
}
}  // namespace

QByteArray toWire(const QString& text) {
    if (isAscii(text)) return text.toLatin1();
    return codepage::fromUnicode(text);
}

QString fromWire(QByteArrayView bytes) {
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    return codepage::toUnicode(bytes.toByteArray());
}

QByteArray encode(QByteArrayView tag, const QStringList& fields) { return build(tag, fields, false); }

QByteArray encodeTerminated(QByteArrayView tag, const QStringList& fields) { return build(tag, fields, true); }

bool takeFrame(QByteArray& buffer, Frame& frame, qsizetype* scanned) {
    if (buffer.isEmpty()) return false;
    const qsizetype from = scanned ? std::max<qsizetype>(0, std::min(*scanned, buffer.size()) - (kTagLength - 1)) : 0;
    const qsizetype end = buffer.indexOf(kEndTag, from);
    if (end < 0) {
        if (scanned) *scanned = buffer.size();
        return false;
    }
    if (scanned) *scanned = 0;
    const qsizetype tagLength = std::min(end, kTagLength);
    frame.tag = buffer.left(tagLength);
    frame.payload = buffer.mid(tagLength, end - tagLength);
    // Removing from the front only moves the start of the array.
    buffer.remove(0, end + kTagLength);
    return true;
}

namespace {
// A field as a nameless connection's message keeps it: whole up to `keep`
// and `tail` bytes, else its first `keep` and its last `tail`.
void appendKept(QByteArray& out, QByteArrayView field, qsizetype keep, qsizetype tail) {
    if (field.size() <= keep + tail) {
        out += field;
        return;
    }
    out += field.first(keep);
    out += field.last(tail);
}

// Each field of `text` from `from` on kept so, the separators kept; the last
// one with `lastTail` bytes of its end.
void appendFieldsKept(QByteArray& out, const QByteArray& text, qsizetype from, qsizetype keep, qsizetype lastTail) {
    for (;;) {
        const qsizetype next = text.indexOf(kSeparator, from);
        const QByteArrayView field = QByteArrayView(text).sliced(from, (next < 0 ? text.size() : next) - from);
        if (next < 0) return appendKept(out, field, keep, lastTail);
        appendKept(out, field, keep, keep);
        out += kSeparator;
        from = next + kTagLength;
    }
}
}  // namespace

qsizetype cutOpenFrame(QByteArray& buffer, qsizetype keep) {
    // Of the field still open, its last `keep` bytes before where a
    // separator or the end tag may have begun.
    const qsizetype tail = keep + kTagLength - 1;
    if (buffer.size() <= kTagLength + keep + tail) return 0;
    QByteArray cut = buffer.left(kTagLength);
    appendFieldsKept(cut, buffer, kTagLength, keep, tail);
    const qsizetype dropped = buffer.size() - cut.size();
    if (dropped > 0) buffer = cut;
    return dropped;
}

void cutFields(QByteArray& payload, qsizetype keep) {
    QByteArray cut;
    appendFieldsKept(cut, payload, 0, keep, keep);
    if (cut.size() < payload.size()) payload = cut;
}

QStringList splitFields(const QString& payload) {
    return modGlobalFunctions::funSplitString(payload, QLatin1String(kSeparator));
}

namespace {
double readNumber(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) throw AppError(13, QStringLiteral("Type mismatch"));
    return v;
}

template <class T>
T readWhole(const QString& text) {
    const double v = std::nearbyint(readNumber(text));  // half to even
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw AppError(6, QStringLiteral("Overflow"));
    return static_cast<T>(v);
}
}  // namespace

qint16 readInt16(const QString& text) { return readWhole<qint16>(text); }
qint32 readInt32(const QString& text) { return readWhole<qint32>(text); }

double readDay(const QString& text) {
    const double v = modGlobalFunctions::funStrToDbl(text);
    if (v != 0) return v;
    // 0 is also what the conversion gives for a number out of its range.
    QByteArray t = text.trimmed().toLatin1();
    if (t.startsWith('+')) t.remove(0, 1);
    double raw = 0;
    const auto [end, error] = std::from_chars(t.constData(), t.constData() + t.size(), raw);
    if (end != t.constData() + t.size()) return 0;  // no number
    bool outside = false;
    if (error == std::errc::result_out_of_range) {
        // Too small to tell from 0 is 0; too large is outside.
        const qsizetype e = std::max(t.lastIndexOf('e'), t.lastIndexOf('E'));
        outside = e < 0 || t.mid(e + 1, 1) != "-";
    } else if (error == std::errc()) {
        outside = raw != 0;  // infinities and NaN included
    }
    if (outside) throw AppError(6, QStringLiteral("Overflow"));
    return 0;
}

bool isNumeric(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v);
}

bool readBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return readNumber(t) != 0;
}

}  // namespace protocol
