#pragma once
// The model's own reading of what a workstation sends: frames, fields and
// numbers, written from what the link promises rather than taken from the
// server, so that a slip in the server's reading shows as a difference.
//
// A message the server would take for malformed throws `Malformed`: the run
// over that connection's input stops there, as the server's does.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fuzzlink::readers {

struct Malformed {};

// Takes the first whole message out of the buffer: its tag (its first 20
// bytes) and the payload after it, up to the end tag. False while the
// buffer holds no end tag.
bool takeMessage(QByteArray& buffer, QByteArray& tag, QByteArray& payload);

// The payload's fields, cut at every field separator: an empty payload has
// none, and a separator at its very end makes no empty last field.
QStringList fields(const QString& payload);

// A resume's fields, cut at "#": fields 0 to 10 only, each at most 64
// characters (255 for field 9), a longer one cut and ended with "…" so
// that it reads as nothing.
QStringList resumeFields(const QString& payload);

// A whole number of 16 or 32 bits: decimal text (a fraction rounds to the
// nearest, half to even). Malformed when it is no number or too large.
qint16 int16(const QString& text);
qint32 int32(const QString& text);
// Whether the text reads as a number at all.
bool numeric(const QString& text);

// A time, date or time credit (a day number, "." its decimal separator): 0
// for a text that is no number; malformed outside the calendar (year 100 to
// 9999) or infinite.
double day(const QString& text);

// "0" false, any other number true, and the words True and False.
bool truth(const QString& text);

// A network adapter's address: twelve hexadecimal digits, alone or in pairs
// with ":" or "-" between them.
bool adapterAddress(const QString& text);

}  // namespace fuzzlink::readers
