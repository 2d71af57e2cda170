#pragma once
// Readable Qt values in failure messages.

#include <QString>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QVariant& v, std::ostream* os) { *os << "QVariant(" << v.toString().toStdString() << ')'; }
