#include "core/scrambler.h"

#include "core/app_error.h"
#include "core/codepage.h"

namespace {
QByteArray bytesOf(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) return codepage::fromUnicode(text);
    return text.toLatin1();
}

QString scramble(const QString& text, const QString& key, bool oldScheme) {
    if (text.isEmpty() || key.isEmpty()) return {};
    // The key sum of the code-page bytes; K0 is all that differs between the
    // schemes. The derivation names a fourth byte (sum / 16777216) but the
    // cycle has always had three, and stored values depend on that.
    qint64 sum = 0;
    for (char c : bytesOf(key)) sum += static_cast<unsigned char>(c);
    const quint8 k[3] = {static_cast<quint8>((oldScheme ? sum : sum / 2) & 0xFF),
                         static_cast<quint8>((sum / 256) & 0xFF),
                         static_cast<quint8>((sum / 65536) & 0xFF)};
    const QByteArray bytes = bytesOf(text);
    QString out(bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) out[i] = QChar(static_cast<quint8>(bytes[i]) ^ k[i % 3]);
    return out;
}
}  // namespace

namespace modGlobalFunctions {
QString funDoXOR(const QString& text, const QString& key) {
    return guardRaise(QStringLiteral("modGlobalFunctions.funDoXORError"), [&] { return scramble(text, key, false); });
}
QString funDoOldXOR(const QString& text, const QString& key) {
    return guardRaise(QStringLiteral("modGlobalFunctions.funDoOldXORError"), [&] { return scramble(text, key, true); });
}
}  // namespace modGlobalFunctions

namespace scrambler {
QString toByteText(const QString& plain) { return QString::fromLatin1(codepage::fromUnicode(plain)); }
QString fromByteText(const QString& bytes) { return codepage::toUnicode(bytes.toLatin1()); }
QString scramblePassword(const QString& plain, const QString& key) {
    return modGlobalFunctions::funDoXOR(toByteText(plain), key);
}
QString unscramblePassword(const QString& stored, const QString& key) {
    return fromByteText(modGlobalFunctions::funDoXOR(stored, key));
}
}  // namespace scrambler
