#pragma once
// Reversible scrambling of stored passwords: every byte of the text in the
// legacy code page is XORed with a three-byte cycle derived from the key.
//
// funDoXOR and funDoOldXOR work on byte texts: a QString whose characters are
// U+0000..U+00FF stands for those bytes; characters above U+00FF are first
// taken in the legacy code page. The result is always such a byte text, so
// funDoXOR(funDoXOR(t, k), k) == t for every byte text t.
// scramblePassword / unscramblePassword add the code-page step for plain
// texts that may hold Thai characters. A character the code page lacks is
// taken as "?", as the stored forms of earlier versions were made; such a
// password still matches itself, only less strictly.

#include <QString>

namespace modGlobalFunctions {
QString funDoXOR(const QString& text, const QString& key);
QString funDoOldXOR(const QString& text, const QString& key);
}  // namespace modGlobalFunctions

namespace scrambler {
QString scramblePassword(const QString& plain, const QString& key);     // plain -> stored byte text
QString unscramblePassword(const QString& stored, const QString& key);  // stored byte text -> plain
QString toByteText(const QString& plain);    // legacy code page bytes as U+0000..U+00FF
QString fromByteText(const QString& bytes);  // the reverse
}  // namespace scrambler
