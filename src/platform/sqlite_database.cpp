/*
 * Opens, tunes and closes the SQLite connection, lends prepared statements kept per SQL text, and
 * nests transactions as numbered savepoints. open() stores the handle in db_ only after every step
 * has passed, so a failed open leaves the object closed. Transaction and Database share
 * savepointDepth: each Transaction takes the next number and restores the depth when it ends.
 */
#include "platform/sqlite_database.h"

#include "platform/sqlite_error.h"
#include "platform/sqlite_transaction.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace sqlite {

// The source loses its pointers, so its destructor neither resets the statement nor frees the
// slot.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : owned_(std::move(other.owned_)), statement_(other.statement_), busy_(other.busy_) {
    other.statement_ = nullptr;
    other.busy_ = nullptr;
}

CachedStatement::~CachedStatement() {
    // Resetting first hands the next cached() caller a rewound statement with no old bindings.
    if (statement_) statement_->reset();
    if (busy_) *busy_ = false;
}

Database::~Database() { close(); }

void Database::open(const QString& path, const QString& key, Mode mode) {
    close();
    if (mode == Mode::OpenExisting && !QFileInfo(path).isFile())
        raise(kErrFileMissing, QStringLiteral("Could not find file '%1'.").arg(path));
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // raise builds the message from the half-open handle, then the handle is closed before the
    // error leaves open(), so no failing step leaks it.
    auto fail = [&](int code) {
        try {
            raise(db, code, path);
        } catch (...) {
            sqlite3_close_v2(db);
            throw;
        }
    };
    if (rc != SQLITE_OK) fail(rc);
    if (!key.isEmpty()) {
        const QByteArray k = key.toUtf8();
        rc = sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
        if (rc != SQLITE_OK) fail(rc);
    }
    // Reading the schema decrypts the first page: a wrong key fails here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    // WAL with NORMAL sync keeps the file consistent after a crash and makes
    // the half-second write-back cheap; the checkpoint at close empties the log.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=5000",
                               "PRAGMA cache_size=-16000", "PRAGMA temp_store=MEMORY"}) {
        rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc);
    }
    db_ = db;
    path_ = path;
}

void Database::close() noexcept {
    for (Slot* slot : std::as_const(cache_)) delete slot;
    cache_.clear();
    if (!db_) return;
    // TRUNCATE copies the log into the file and cuts the log to zero length.
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    savepointDepth = 0;
}

void Database::exec(const QString& sql) {
    if (!db_) raise(kOtherEngineErrorBase + SQLITE_MISUSE, QStringLiteral("The database is not open."));
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(db_, rc);
}

CachedStatement Database::cached(const QString& sql) {
    // operator[] inserts a null slot on first use of this SQL text, so only the first call
    // prepares it.
    Slot*& slot = cache_[sql];
    if (!slot) {
        auto statement = std::make_unique<Statement>(*this, sql);
        slot = new Slot{std::move(statement), false};
    }
    // A nested use of the same SQL during a walk gets a fresh statement that its lease owns and
    // finalizes.
    if (slot->busy) return CachedStatement(std::make_unique<Statement>(*this, sql));
    slot->busy = true;
    return CachedStatement(slot->statement.get(), &slot->busy);
}

qint64 Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
bool Database::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

bool Database::tableExists(const QString& name) {
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), name)
        .isValid();
}

void Database::checkpoint() {
    if (db_) sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

// Example: with depth 0 this creates sp1, and one made inside it creates sp2. The depth is stored
// only after SAVEPOINT has succeeded.
Transaction::Transaction(Database& db) : db_(db), depth_(db.savepointDepth + 1) {
    db_.exec(QStringLiteral("SAVEPOINT sp%1").arg(depth_));
    db_.savepointDepth = depth_;
}

Transaction::~Transaction() {
    if (done_ || !db_.isOpen()) return;
    // ROLLBACK TO undoes the savepoint's changes but keeps it open; RELEASE then removes it.
    const QByteArray sql = QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1").arg(depth_).toUtf8();
    sqlite3_exec(db_.handle(), sql.constData(), nullptr, nullptr, nullptr);
    db_.savepointDepth = depth_ - 1;
}

void Transaction::commit() {
    db_.exec(QStringLiteral("RELEASE sp%1").arg(depth_));
    db_.savepointDepth = depth_ - 1;
    done_ = true;
}

}  // namespace sqlite
