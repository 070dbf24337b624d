#include "Database.h"

#include <QLoggingCategory>
#include <sqlite3.h>

Database::~Database() {
    sqlite3_close(db);
}

bool Database::Open(const QString& path, QString* error) {
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    return Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA foreign_keys=ON");
}

bool Database::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        qWarning("database: %s", message ? message : "error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

Statement::Statement(Database& database, const char* sql) : db(database.Handle()) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        qWarning("database: %s", sqlite3_errmsg(db));
        failed = true;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt);
}

Statement& Statement::Bind(int index, const QByteArray& value) {
    if (!failed)
        sqlite3_bind_text(stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::Bind(int index, qint64 value) {
    if (!failed)
        sqlite3_bind_int64(stmt, index, value);
    return *this;
}

bool Statement::Step() {
    if (failed)
        return false;
    const int result = sqlite3_step(stmt);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE) {
        qWarning("database: %s", sqlite3_errmsg(db));
        failed = true;
    }
    return false;
}

bool Statement::Run() {
    Step();
    return !failed;
}

QByteArray Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QByteArray(text, sqlite3_column_bytes(stmt, column));
}

qint64 Statement::Int(int column) const {
    return sqlite3_column_int64(stmt, column);
}

// Savepoints, unlike BEGIN, nest: an operation that is a transaction of its own can also be
// part of a larger one.
Transaction::Transaction(Database& database) : database(database) {
    database.Exec("SAVEPOINT change");
}

Transaction::~Transaction() {
    if (!done)
        database.Exec("ROLLBACK TO change; RELEASE change");
}

bool Transaction::Commit() {
    done = true;
    return database.Exec("RELEASE change");
}
