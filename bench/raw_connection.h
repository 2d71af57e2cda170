#pragma once
// The bare side of a benchmark: one raw connection on the SQLite C API to the
// test's database file, with its key, for baselines measured in the same run.

#include "support/db_fixture.h"

#include <QFile>
#include <sqlite3.h>

namespace bench {

struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const TestDatabase& t) {
        sqlite3_open_v2(QFile::encodeName(t.path()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = t.password().toUtf8();
        sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-16000", nullptr, nullptr, nullptr);
    }
    ~Raw() { sqlite3_close_v2(db); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

}  // namespace bench
