#pragma once
// The program's texts as the tests expect them: text `n` of the string
// table, with its insert.

#include "core/resources.h"

#include <QString>

inline QString res(qint32 n, const QString& insert = {}) { return modFunctions::funLoadResString(n, insert); }
