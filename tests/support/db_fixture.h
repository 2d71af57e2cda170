#pragma once
// A database for one test inside a TempEnv: the settings of section "DB"
// point into the test's data folder, and the destructor closes dbMain and
// puts every global the database layer touches back to its start value.
//
//   TempEnv env;
//   TestDatabase db(env);
//   ASSERT_TRUE(db.open());          // first start: creates version 40, opens it
//
// buildVersion6() writes the installed file of schema version 6 (the base
// tables and one config row) for the upgrade tests; raw() opens any file
// with the test's key for direct inspection.

#include "platform/sqlite_database.h"

#include <QString>

class TempEnv;

class TestDatabase {
public:
    explicit TestDatabase(TempEnv& env, const QString& password = QStringLiteral("test key ไทย"));
    ~TestDatabase();

    // subInitDB into blnDBOpen; true when open.
    bool open();
    // Closes dbMain (as the shutdown does), keeping blnDBOpen.
    void close();

    // Marks the installation as one that has made its database already.
    void markInstalled();
    QString path() const;
    QString password() const { return password_; }

    // A connection of its own to a file of this test (default: the database).
    void raw(sqlite::Database& db, const QString& file = {}) const;
    // The base tables at version 6 (or `version`), keyed with the test's password.
    void buildVersion6(const QString& file = {}, qint16 version = 6) const;

    TempEnv& env;

private:
    QString password_;
};
