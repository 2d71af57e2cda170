/*
 * Converts text between UTF-16 and the legacy code page through iconv. The code page name is read
 * once from RORIZARUR_CODEPAGE, or is WINDOWS-874 when that is unset. Each direction converts as
 * far as it can and writes '?' for every unit it cannot convert.
 */
#include "core/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace {
QByteArray convert(const char* to, const char* from, const QByteArray& input, char replacement, int unitSize) {
    iconv_t cd = iconv_open(to, from);
    // An unknown code page name gives an empty result in both directions.
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray out;
    // The first guess is four output bytes per input byte; the buffer doubles whenever iconv
    // reports E2BIG or a replacement would not fit.
    out.resize(input.size() * 4 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        // A result other than -1 means all input was taken, so the loop ends.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            const auto used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // An unmappable or invalid unit: write the replacement and skip it.
        if (outLeft < static_cast<size_t>(unitSize)) {
            const auto used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
        }
        if (unitSize == 1) {
            *outPtr++ = replacement;
            outLeft -= 1;
        } else {  // UTF-16LE replacement '?'
            *outPtr++ = replacement;
            *outPtr++ = 0;
            outLeft -= 2;
        }
        // Converting to the code page reads UTF-16, so two input bytes are skipped; converting
        // from it reads single bytes, so one is skipped.
        const size_t skip = std::min<size_t>(inLeft, unitSize == 1 ? 2 : 1);  // UTF-16 unit in, byte in
        in += skip;
        inLeft -= skip;
    }
    // The final call with null input lets iconv write any shift sequence it still holds before the
    // output is cut to the bytes actually written.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(outPtr - out.data());
    return out;
}
}  // namespace

namespace codepage {
QString name() {
    static const QString n = [] {
        const QByteArray env = qgetenv("RORIZARUR_CODEPAGE");
        return env.isEmpty() ? QStringLiteral("WINDOWS-874") : QString::fromLatin1(env);
    }();
    return n;
}

QByteArray fromUnicode(const QString& text) {
    if (text.isEmpty()) return {};
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return convert(name().toLatin1().constData(), "UTF-16LE", utf16, '?', 1);
}

QString toUnicode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    const QByteArray utf16 = convert("UTF-16LE", name().toLatin1().constData(), bytes, '?', 2);
    // Every two little-endian output bytes form one QChar.
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}
}  // namespace codepage
