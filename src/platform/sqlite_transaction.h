#pragma once
// A transaction on one connection: rolled back unless committed. Built on
// savepoints, so a transaction begun inside another one nests.
//
// Rule of the program: no transaction stays open across a nested event loop
// (processEvents, a modal dialog, a message box). Commit first, then yield.

namespace sqlite {

class Database;

class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();  // rolls back when commit() was not reached; never throws
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db_;
    int depth_;
    bool done_ = false;
};

}  // namespace sqlite
