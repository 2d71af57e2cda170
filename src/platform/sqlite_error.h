#pragma once
// Failures of the SQLite engine as the program's own errors (AppError), with
// the engine numbers that callers tell apart:
//
//   3011  an object the program names (a table, a field) does not exist
//   3024  the database file does not exist
//   3031  the password (key) does not open the file
//   3022  a duplicate value in a primary key or unique index
//   3314  a missing value in a required field
//   3315  the empty text in a field that refuses it
//   3265  an item (field, index) the schema editor was asked for is absent
//
// Any other failure carries kOtherEngineErrorBase plus SQLite's primary result
// code, so that it can never be mistaken for one of the numbers above.

#include <QString>

struct sqlite3;

namespace sqlite {

inline constexpr qint32 kErrObjectMissing = 3011;
inline constexpr qint32 kErrFileMissing = 3024;
inline constexpr qint32 kErrBadPassword = 3031;
inline constexpr qint32 kErrDuplicateKey = 3022;
inline constexpr qint32 kErrRequired = 3314;
inline constexpr qint32 kErrZeroLength = 3315;
inline constexpr qint32 kErrItemNotFound = 3265;
inline constexpr qint32 kOtherEngineErrorBase = 30000;

// The engine number for a SQLite result code and its message.
qint32 engineNumber(int resultCode, const QString& message);

// Throws AppError for the connection's last failure (rc is the result code
// that the failing call returned). context, when given, is appended.
[[noreturn]] void raise(sqlite3* db, int resultCode, const QString& context = {});

// Throws AppError with an engine number and a text of our own.
[[noreturn]] void raise(qint32 number, const QString& description);

}  // namespace sqlite
