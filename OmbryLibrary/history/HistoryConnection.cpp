// The SQLite handle and statements of the history database.
#include "OmbryLibrary/history/HistoryConnection.h"

#include <cerrno>

#include "OmbryLibrary/history/HistoryStoreError.h"

namespace OmbryLibrary {
namespace {

// The errno beneath SQLite's failure: a full database file is a full disk.
int systemErrorOf(sqlite3* handle) {
    const int error = sqlite3_system_errno(handle);
    // The low byte of an extended code is its primary code, so extended forms of SQLITE_FULL match
    // as well. An errno that SQLite did record takes precedence.
    if (error == 0 && (sqlite3_extended_errcode(handle) & 0xFF) == SQLITE_FULL) return ENOSPC;
    return error;
}

[[noreturn]] void fail(sqlite3* handle) {
    throw HistoryStoreError::sql(sqlite3_errmsg(handle), systemErrorOf(handle));
}

void check(sqlite3* handle, int result) {
    if (result != SQLITE_OK) fail(handle);
}

}  // namespace

void HistoryConnection::execute(const char* script) const {
    // No message buffer is requested, because fail reads the text from the handle.
    if (sqlite3_exec(handle_, script, nullptr, nullptr, nullptr) != SQLITE_OK) fail(handle_);
}

void HistoryConnection::executeQuietly(const char* script) const noexcept {
    // A failure here still replaces the handle's last error, so the message of an earlier failure
    // must be read before this call.
    sqlite3_exec(handle_, script, nullptr, nullptr, nullptr);
}

HistoryStatement::HistoryStatement(const HistoryConnection& connection, std::string_view sql)
    : handle_(connection.handle()) {
    // The explicit length means the text need not end in a null byte. Only its first statement is
    // compiled, since the tail is not asked for.
    if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement_,
                           nullptr) != SQLITE_OK ||
        !statement_) {
        fail(handle_);
    }
}

HistoryStatement::HistoryStatement(sqlite3* handle, std::string_view sql, int& result)
    : handle_(handle) {
    result =
        sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    // Empty or comment-only SQL prepares with SQLITE_OK but no statement. Turning that into an
    // error lets the caller rely on the result code alone.
    if (result == SQLITE_OK && !statement_) result = SQLITE_ERROR;
}

void HistoryStatement::reset() const {
    // sqlite3_reset repeats the error of the last step, which step has already thrown, so its
    // result is ignored.
    sqlite3_reset(statement_);
    // Bindings survive a reset; without this a parameter not bound again would keep the previous
    // run's value instead of NULL.
    sqlite3_clear_bindings(statement_);
}

void HistoryStatement::bind(int index, std::string_view text) const {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end right after the call.
    check(handle_, sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8));
}

void HistoryStatement::bind(int index, const std::optional<std::string>& text) const {
    if (text)
        bind(index, std::string_view(*text));
    else
        bindNull(index);
}

void HistoryStatement::bind(int index, double value) const {
    check(handle_, sqlite3_bind_double(statement_, index, value));
}

void HistoryStatement::bind(int index, std::int64_t value) const {
    check(handle_, sqlite3_bind_int64(statement_, index, value));
}

void HistoryStatement::bindBlob(int index, std::span<const std::uint8_t> bytes) const {
    // An empty blob still binds as a blob, not as NULL.
    static const std::uint8_t none = 0;
    // SQLite takes a null pointer as NULL, hence the placeholder address; the size stays 0, so
    // that byte is not part of the value.
    check(handle_, sqlite3_bind_blob64(statement_, index, bytes.empty() ? &none : bytes.data(),
                                       bytes.size(), SQLITE_TRANSIENT));
}

void HistoryStatement::bindNull(int index) const {
    check(handle_, sqlite3_bind_null(statement_, index));
}

int HistoryStatement::step() const {
    const int result = sqlite3_step(statement_);
    if (result != SQLITE_ROW && result != SQLITE_DONE) fail(handle_);
    return result;
}

void HistoryStatement::run() const {
    if (step() != SQLITE_DONE) fail(handle_);
}

}  // namespace OmbryLibrary
