/*
 * Sets up and tears down one test's database. The constructor and destructor both reset the
 * globals the database layer uses, and the constructor points the database path, backup folder and
 * key into the TempEnv's data folder. open() runs subInitDB and stores its result in blnDBOpen.
 * raw() and buildVersion6() open connections of their own with the test's key.
 */
#include "support/db_fixture.h"

#include "core/constants.h"
#include "core/program_switches.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "database/journal.h"
#include "database/schema.h"
#include "database/schema_editor.h"
#include "support/temp_env.h"

namespace {
// Closes the database before resetting the settings, so no connection outlives the values it was
// opened with.
void resetGlobals() {
    modFunctionsDB::subDBClose();
    blnDBOpen = false;
    intEventLevel = 0;
    blnLogEvents = false;
    blnDebugMode = false;
    intDaysInMonth = 30;
    intCrdPurgeDelta = 1;
    intCrdAutoPurge = 1;
    intCliPurgeDelta = 1;
    intCliAutoPurge = 1;
    intCliEnableExpiry = 1;
    intLogURLs = 0;
    intLoggedURLTimeSpan = 1;
    intDBBackup = 1;
    intDBCompact = 1;
    intDBMaxBackups = 4;
    strAdminPassword.clear();
    conConstRecord = clsConstRecord();
    colStatusBarMessages.clear();
    // With both hooks set to do nothing, a database error that asks to shut down or close the main
    // window leaves the test process running.
    dbhooks::shutdownApplication = [] {};
    dbhooks::closeMainWindow = [] {};
}
}  // namespace

TestDatabase::TestDatabase(TempEnv& env, const QString& password) : env(env), password_(password) {
    // Runs before the paths are set, so state left by an earlier test does not reach this one.
    resetGlobals();
    strDBPath = env.dataFolder() + QStringLiteral("/rorizarur.mdb");
    strDBBackupPath = env.dataFolder();
    strDBPassword = password_;
}

TestDatabase::~TestDatabase() {
    resetGlobals();
    strDBPath.clear();
    strDBBackupPath.clear();
    strDBPassword.clear();
}

bool TestDatabase::open() {
    blnDBOpen = modFunctionsDB::subInitDB();
    return blnDBOpen;
}

void TestDatabase::close() { modFunctionsDB::subDBClose(); }

void TestDatabase::markInstalled() {
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("DB"),
                                        QString::fromLatin1(dbopen::kDatabaseCreatedValue), QStringLiteral("1"),
                                        modINIFileFunctions::REG_DWORD);
}

QString TestDatabase::path() const { return strDBPath; }

// An empty file means the test's own database.
void TestDatabase::raw(sqlite::Database& db, const QString& file) const { db.open(file.isEmpty() ? path() : file, password_); }

void TestDatabase::buildVersion6(const QString& file, qint16 version) const {
    sqlite::Database db;
    db.open(file.isEmpty() ? path() : file, password_, sqlite::Database::Mode::Create);
    dbschema::SchemaEditor editor(db);
    for (const dbschema::Table& t : dbschema::baseVersion6()) editor.createTable(t);
    // The version row goes in only after every base table exists.
    db.run(QStringLiteral("INSERT INTO config (Version) VALUES (?)"), version);
}
