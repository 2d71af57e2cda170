#pragma once
// One connection to a database file (RAII over sqlite3), encrypted with the
// database password as SQLCipher key; an empty password means a plain file.
//
// The connection runs in WAL mode. close() checkpoints the log back into the
// file, so a closed database is one self-contained file that can be copied.
//
// Statements used on hot paths are prepared once and kept (cached()); a
// statement that is in use when asked for again is prepared afresh, so that
// nested use never disturbs a walk in progress.

#include "platform/sqlite_query_result.h"
#include "platform/sqlite_statement.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace sqlite {

class Database;

// A lease on a prepared statement; resets it (and clears its bindings) when
// the lease ends.
class CachedStatement {
public:
    CachedStatement(Statement* shared, bool* busy) : statement_(shared), busy_(busy) {}
    explicit CachedStatement(std::unique_ptr<Statement> own) : owned_(std::move(own)), statement_(owned_.get()) {}
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement();

    Statement* operator->() const { return statement_; }
    Statement& operator*() const { return *statement_; }

private:
    std::unique_ptr<Statement> owned_;
    Statement* statement_ = nullptr;
    bool* busy_ = nullptr;
};

class Database {
public:
    enum class Mode { OpenExisting, Create };

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file with the key and reads its first page, so a wrong key
    // fails here (3031), a missing file too (3024). Closes a previous file first.
    void open(const QString& path, const QString& key, Mode mode = Mode::OpenExisting);
    // Checkpoints the log into the file and closes; never throws.
    void close() noexcept;
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // Runs SQL without parameters (one or several statements), e.g. schema changes.
    void exec(const QString& sql);

    CachedStatement cached(const QString& sql);

    // Runs a statement with the arguments bound in order; returns rows changed.
    template <class... A>
    int run(const QString& sql, const A&... args) {
        CachedStatement s = cached(sql);
        s->bindAll(args...);
        return s->exec();
    }
    // First column of the first row; an invalid QVariant when there is no row.
    template <class... A>
    QVariant scalar(const QString& sql, const A&... args) {
        CachedStatement s = cached(sql);
        s->bindAll(args...);
        return s->next() ? s->value(0) : QVariant();
    }
    template <class... A>
    QueryResult query(const QString& sql, const A&... args) {
        CachedStatement s = cached(sql);
        s->bindAll(args...);
        return QueryResult::read(*s);
    }

    qint64 lastInsertId() const;
    bool inTransaction() const;
    bool tableExists(const QString& name);
    // Writes the log back into the file and empties it.
    void checkpoint();

    // Savepoint depth, kept by Transaction.
    int savepointDepth = 0;

private:
    struct Slot {
        std::unique_ptr<Statement> statement;
        bool busy = false;
    };
    sqlite3* db_ = nullptr;
    QString path_;
    QHash<QString, Slot*> cache_;
};

}  // namespace sqlite
