#pragma once
// A small reader of rich-text (RTF) message files for the preview: it shows
// paragraphs and line breaks, tabs, bold, italic, underline and strike-out,
// font faces and sizes, text colours, paragraph alignment, and characters
// given as Unicode or in the code page of the file or of its fonts. Tables,
// pictures, fields' instructions and the other destinations are left out.
// A file that is not rich text is shown as plain text (UTF-8, else the
// workstations' code page).

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace rtf {

// Larger files are refused: a message file is a few kilobytes.
inline constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// Groups nested deeper than this are read as plain text of their parent.
inline constexpr int kMaxGroupDepth = 128;

bool isRtf(const QByteArray& data);
// Replaces the document's content by the text of the bytes.
void load(const QByteArray& data, QTextDocument& document);
// Reads the file: AppError 53 when it does not exist, 75 when it cannot be
// read, 7 when it is larger than kMaxFileBytes.
void loadFile(const QString& path, QTextDocument& document);

}  // namespace rtf
