#pragma once
// Guards of what a connection is given for a while: a prepared statement, finalised when
// it goes, and a progress handler, taken off when it goes, whichever way the code that set
// it ends.
#include <QByteArray>
#include <QString>

#include <sqlite3.h>

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
        prepared_ = code_ == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return prepared_; }
    // The last step's result, or the preparation's error.
    int code() const { return code_; }
    // The error that stopped a run of steps, SQLITE_OK when it ran to its end.
    int failure() const { return code_ == SQLITE_DONE || code_ == SQLITE_ROW ? SQLITE_OK : code_; }
    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(statement_, index, value); }
    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() {
        code_ = sqlite3_step(statement_);
        return code_;
    }
    void reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    qint64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    QString text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
                                 sqlite3_column_bytes(statement_, column));
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
    int code_ = SQLITE_OK;
    bool prepared_ = false;
};

// Calls `ask(context)` every `steps` virtual machine steps of `db` while it lives; a true
// answer interrupts the statement running. One at a time per connection.
class ProgressHandler {
  public:
    ProgressHandler(sqlite3* db, int steps, int (*ask)(void*), void* context)
        : db_(db) {
        if (db_) sqlite3_progress_handler(db_, steps, ask, context);
    }
    ~ProgressHandler() {
        if (db_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    ProgressHandler(const ProgressHandler&) = delete;
    ProgressHandler& operator=(const ProgressHandler&) = delete;

  private:
    sqlite3* db_;
};
