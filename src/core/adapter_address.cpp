/*
 * Checks an adapter address one character at a time and builds its twelve digits in upper case;
 * any wrong length, separator or character gives an empty result.
 */
#include "core/adapter_address.h"

namespace adapteraddress {

QString canonical(const QString& text) {
    if (text.size() != 12 && text.size() != 17) return {};
    const bool separated = text.size() == 17;
    const QChar separator = separated ? text.at(2) : QChar();
    if (separated && separator != u':' && separator != u'-') return {};
    QString digits;
    digits.reserve(12);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Positions 2, 5, 8, 11 and 14 must repeat the separator found at position 2, so
        // "00-1a-2B-3c-4D-5e" gives "001A2B3C4D5E".
        if (separated && i % 3 == 2) {
            if (c != separator.unicode()) return {};
        } else if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) {
            digits += QChar(c);
        } else if (c >= u'a' && c <= u'f') {
            digits += QChar(char16_t(c - u'a' + u'A'));
        } else {
            return {};
        }
    }
    return digits;
}

}  // namespace adapteraddress
