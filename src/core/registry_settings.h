#pragma once
// The four settings operations over the registry store. Type code 1 is text,
// 4 a 32-bit number; values are always given as text. The Set… pair works on
// the machine hive, the …User… pair on the user hive.
//
// Writes: with code 4 a numeric text is rounded to an integer (halves to
// even), any other text stores 0. A write that cannot be stored (a number
// beyond 32 bits, a hive that cannot be written) is logged and raised as
// error 4646, so that no caller takes an unsaved setting for a saved one.
// Reads: an absent value, an empty text and a text read with code 4 give the
// default unchanged; a number read with code 1 gives its decimal text.

#include <QString>
#include <QVariant>
#include <functional>

namespace modINIFileFunctions {
inline constexpr qint32 REG_SZ = 1, REG_DWORD = 4;

void SetRegSettings(const QString& appKey, const QString& section, const QString& name, const QString& value,
                    qint32 typeCode = REG_SZ, qint32 byteCount = 4);
void SetRegUserSettings(const QString& appKey, const QString& section, const QString& name, const QString& value,
                        qint32 typeCode = REG_SZ, qint32 byteCount = 4);
// The stored text (code 1), the stored number (code 4) or the default unchanged.
QVariant GetRegSettings(const QString& appKey, const QString& section, const QString& name,
                        const QVariant& defaultValue, qint32 typeCode = REG_SZ);
QVariant GetRegUserSettings(const QString& appKey, const QString& section, const QString& name,
                            const QVariant& defaultValue, qint32 typeCode = REG_SZ);
}  // namespace modINIFileFunctions

namespace regsettings {
// A text setting of the machine hive rewritten so often that a save each
// would hold the program up (the known-workstation list, at every
// workstation's report): every reader sees it at once, the file is written
// at most once every kSoonMs (with every such value set meanwhile) or with
// the next setting saved, and at the latest by flush(). A save that fails
// (a full disk) is tried again every kSoonMs until it goes through, with one
// log line for each run of failures (and one more for a flush() that
// fails: what it cannot write is lost). A crash loses at most what came
// within the last kSoonMs (or since the disk filled); every save stays whole
// or not at all. Raises as SetRegSettings does when the value cannot be kept.
inline constexpr int kSoonMs = 500;
void setSoon(const QString& appKey, const QString& section, const QString& name, const QString& value);
// Writes what setSoon holds back now (the shutdown); a failure is logged.
// The hook runs first: a layer above that holds back a value of its own
// (the known-workstation list's text, made once a half second) sets it now.
void flush();
void setBeforeFlush(std::function<void()> hook);
}  // namespace regsettings
