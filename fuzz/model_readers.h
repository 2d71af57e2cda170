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
#include <optional>

namespace fuzzlink::readers {

struct Malformed {};

// A message's tag as the link writes it: "%$&", the name right-aligned in
// sixteen characters with "#" before it, and "#" (20 bytes in all):
// tag("RemainingTime") is "%$&###RemainingTime#".
QByteArray tag(const char* name);

// Takes the first whole message out of the buffer: its tag (its first 20
// bytes) and the payload after it, up to the end tag. False while the
// buffer holds no end tag.
bool takeMessage(QByteArray& buffer, QByteArray& tag, QByteArray& payload);

// A payload's bytes as text: the workstations' code page, Windows-874 (ASCII
// below 0x80, Thai letters from 0xA1, a few signs from 0x80); a byte it
// does not define reads as "?".
QString text(QByteArrayView bytes);

// A message of a connection that has not named itself, as it is read: each
// field (between separators) longer than 8 KiB its first and its last 4096
// bytes, however it came.
QByteArray namelessPayload(const QByteArray& payload);

// A workstation or computer name as a session row keeps it: its first 50
// characters.
QString name(const QString& reported);

// A login or password of a session request or balance enquiry as it is
// kept: one longer than 255 characters (the longest login a member can have)
// keeps its first 255 and "…", so that it finds no account.
QString account(const QString& field);

// An amount due ("UserBalance", an ended post-paid resume): a finite number
// from 0 to 10,000,000, "." or "," its one decimal separator (a text with
// two separators is none); none for anything else.
std::optional<float> amount(const QString& text);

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

// A network adapter's address (twelve hexadecimal digits, alone or in pairs
// with one of ":" or "-" between them) in its one form: the twelve digits in
// upper case. Empty for a text that is none.
QString adapterAddress(const QString& text);

}  // namespace fuzzlink::readers
