// The SQLite handle of one history database and its prepared statements. Destroying the
// connection closes the handle (sqlite3_close_v2); a statement is finalised with its owner.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace OmbryLibrary {

class HistoryConnection final {
  public:
    explicit HistoryConnection(sqlite3* handle) : handle_(handle) {}
    ~HistoryConnection() { sqlite3_close_v2(handle_); }
    HistoryConnection(const HistoryConnection&) = delete;
    HistoryConnection& operator=(const HistoryConnection&) = delete;

    sqlite3* handle() const { return handle_; }
    std::string message() const { return sqlite3_errmsg(handle_); }
    // Runs a script; throws the sql error with SQLite's message.
    void execute(const char* script) const;
    // Runs a script and ignores its failure (a rollback after a failure).
    void executeQuietly(const char* script) const noexcept;

  private:
    sqlite3* handle_;
};

class HistoryStatement final {
  public:
    // Throws the sql error with SQLite's message when it cannot be prepared.
    HistoryStatement(const HistoryConnection& connection, std::string_view sql);
    // The result code instead of a throw.
    HistoryStatement(sqlite3* handle, std::string_view sql, int& result);
    ~HistoryStatement() { sqlite3_finalize(statement_); }
    HistoryStatement(const HistoryStatement&) = delete;
    HistoryStatement& operator=(const HistoryStatement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    void reset() const;
    void bind(int index, std::string_view text) const;
    void bind(int index, const std::optional<std::string>& text) const;
    void bind(int index, double value) const;
    void bind(int index, std::int64_t value) const;
    void bindBlob(int index, std::span<const std::uint8_t> bytes) const;
    void bindNull(int index) const;
    // SQLITE_ROW or SQLITE_DONE; anything else throws the sql error with SQLite's message.
    int step() const;
    // Steps once and requires SQLITE_DONE.
    void run() const;

  private:
    sqlite3* handle_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace OmbryLibrary
