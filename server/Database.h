#pragma once
#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// A thin owner of one SQLite connection. Every value goes in through bound parameters.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool Open(const QString& path, QString* error);
    bool Exec(const char* sql);
    sqlite3* Handle() const { return db; }

private:
    sqlite3* db = nullptr;
};

// One prepared statement: bind with Bind(...), then Step() through the rows.
class Statement {
public:
    Statement(Database& database, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const QByteArray& value);
    Statement& Bind(int index, qint64 value);
    // True while a row is available.
    bool Step();
    // Runs a statement that returns no rows; true when it succeeded.
    bool Run();
    QByteArray Text(int column) const;
    qint64 Int(int column) const;

private:
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    bool failed = false;
};

// Groups writes so that they land together or not at all.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    bool Commit();

private:
    Database& database;
    bool done = false;
};
