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

qsizetype cutOpenFrame(QByteArray& buffer, qsizetype keep) {
    constexpr qsizetype kGuard = kTagLength - 1;
    if (buffer.size() <= kTagLength + keep + kGuard) return 0;
    QByteArray cut = buffer.left(kTagLength);
    qsizetype from = kTagLength;
    for (;;) {
        const qsizetype next = buffer.indexOf(kSeparator, from);
        if (next < 0) break;
        cut += QByteArrayView(buffer).sliced(from, std::min(next - from, keep));
        cut += kSeparator;
        from = next + kTagLength;
    }
    const qsizetype open = buffer.size() - from;
    if (open > keep + kGuard) {
        cut += QByteArrayView(buffer).sliced(from, keep);
        cut += QByteArrayView(buffer).last(kGuard);
    } else {
        cut += QByteArrayView(buffer).sliced(from);
    }
    const qsizetype dropped = buffer.size() - cut.size();
    if (dropped > 0) buffer = cut;
    return dropped;
}

void cutFields(QByteArray& payload, qsizetype keep) {
    QByteArray cut;
    qsizetype from = 0;
    for (;;) {
        const qsizetype next = payload.indexOf(kSeparator, from);
        const qsizetype end = next < 0 ? payload.size() : next;
        cut += QByteArrayView(payload).sliced(from, std::min(end - from, keep));
        if (next < 0) break;
        cut += kSeparator;
        from = next + kTagLength;
    }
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
