// The history database's rows: sealed and plaintext writes and reads, recent entries, export,
// deletion, retention, clearing, counting and the record of imported shells.
#include <cmath>

#include "OmbryLibrary/history/HistoryConnection.h"
#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/history/HistoryStore.h"
#include "ai-core/base/UUID.h"
#include "ai-core/base/UnicodeText.h"
#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {
namespace {

// Room for what sealing adds to the JSON, since the early size test in selectSealed compares a
// sealed payload with a budget meant for opened bytes.
constexpr std::size_t payloadSlack = 4096;
// 32 MiB, the longest single string, blob or row SQLite may handle during an export.
constexpr int exportLengthLimit = 33'554'432;
constexpr const char* invalidLegacyText =
    "Legacy history contains invalid UTF-8. Existing data has been retained; repair a copy before "
    "retrying migration.";

// SQLite takes a negative LIMIT as no limit at all, so -5 becomes "0" and selects nothing instead
// of everything.
std::string limitText(std::int64_t limit) {
    return std::to_string(limit < 1 ? 0 : limit);
}

// The text is fetched before its length, because fetching may convert the value and the length
// must be that of the UTF-8 form. The view is valid only until the statement steps, resets or is
// finalised; NULL gives an empty one.
std::string_view columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(
                      text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

// Keeps NULL apart from empty text: NULL gives nothing, '' gives an empty string. Invalid UTF-8
// throws instead of being replaced, so an upgrade stops with the old rows intact.
std::optional<std::string> optionalText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
    const auto text = columnText(statement, column);
    if (!VarekAICore::isValidUTF8(text)) throw HistoryStoreError::sql(invalidLegacyText);
    return std::string(text);
}

// When since is set, the caller must bind it, in Unix seconds, as parameter 1. The bound is
// inclusive.
std::string dateClause(const std::optional<double>& since) {
    return since ? " WHERE started_at >= ?" : "";
}

}  // namespace

// An empty isSecret_ means no secret test; calling it would throw, hence the check. record and
// append run this on the caller's thread, before anything is queued.
bool HistoryStore::accepts(std::string_view command) const {
    return isRecordable(command) && !(isSecret_ && isSecret_(command));
}

// ownTransaction is false when the caller has already begun one, as recordImport does, because
// SQLite does not nest BEGIN. An empty list returns before any transaction starts.
void HistoryStore::insertRows(const std::vector<HistoryEntry>& entries, bool ownTransaction) {
    if (entries.empty()) return;
    if (cipher_)
        insertSealed(entries, ownTransaction);
    else
        insertPlain(entries, ownTransaction);
}

// Every row gets a fresh random identity that is also part of its sealing context, so a payload
// copied to another row does not open there. All rows are kept or none are.
void HistoryStore::insertSealed(const std::vector<HistoryEntry>& entries, bool ownTransaction) {
    HistoryStatement statement(
        *connection_, "INSERT INTO secure_commands(identity,started_at,payload) VALUES (?,?,?)");
    // IMMEDIATE takes the write lock at once, so waiting for another process happens here and not
    // halfway through the rows.
    if (ownTransaction) connection_->execute("BEGIN IMMEDIATE");
    try {
        for (const auto& entry : entries) {
            const auto identity = VarekAICore::UUID::random().text();
            const auto payload =
                seal(encodeHistoryEntry(entry), std::string(recordLabel) + identity);
            // SQLite rejects new bindings on a statement that has been stepped and not reset.
            statement.reset();
            statement.bind(1, std::string_view(identity));
            // The same start is also inside the payload; selectSealed compares the two when
            // reading.
            statement.bind(2, entry.startedAtUnix());
            statement.bindBlob(3, payload);
            statement.run();
        }
        // Inside the try, so a failed COMMIT is rolled back too and leaves no transaction open for
        // the next call.
        if (ownTransaction) connection_->execute("COMMIT");
    } catch (...) {
        if (ownTransaction) connection_->executeQuietly("ROLLBACK");
        throw;
    }
}

void HistoryStore::insertPlain(const std::vector<HistoryEntry>& entries, bool ownTransaction) {
    // Prepared at the first plaintext write and then reused, which is why the destructor has to
    // release it before the connection.
    if (!insert_) {
        insert_ = std::make_unique<HistoryStatement>(
            *connection_,
            "INSERT INTO commands(command,cwd,repo_root,git_branch,exit_code,duration,started_at,"
            "session,host,source) VALUES (?,?,?,?,?,?,?,?,?,?)");
    }
    const auto& statement = *insert_;
    if (ownTransaction) connection_->execute("BEGIN");
    try {
        for (const auto& entry : entries) {
            statement.reset();
            statement.bind(1, std::string_view(entry.command));
            statement.bind(2, entry.cwd);
            statement.bind(3, entry.repoRoot);
            statement.bind(4, entry.gitBranch);
            // An unknown exit code is stored as NULL, so that it reads back as absent and not as
            // 0, success. A missing duration is treated likewise.
            if (entry.exitCode)
                statement.bind(5, static_cast<std::int64_t>(*entry.exitCode));
            else
                statement.bindNull(5);
            if (entry.duration)
                statement.bind(6, *entry.duration);
            else
                statement.bindNull(6);
            statement.bind(7, entry.startedAtUnix());
            statement.bind(8, entry.session);
            statement.bind(9, entry.host);
            statement.bind(10, std::string_view(rawValue(entry.source)));
            statement.run();
        }
        if (ownTransaction) connection_->execute("COMMIT");
    } catch (...) {
        // The statement outlives this call, so it is reset before the rollback and is ready for
        // the next write.
        statement.reset();
        if (ownTransaction) connection_->executeQuietly("ROLLBACK");
        throw;
    }
    // A statement left in progress between calls would make the VACUUM in clear fail.
    statement.reset();
}

std::vector<HistoryEntry> HistoryStore::select(const Reading& reading) {
    return cipher_ ? selectSealed(reading) : selectPlain(reading);
}

// With a limit, the inner query picks the newest rows and the outer one turns them oldest first:
// starts 10, 20 and 30 with limit 2 give 30, 20 inside and 20, 30 outside. The id settles equal
// starts. One row that fails to open or check fails the whole read.
std::vector<HistoryEntry> HistoryStore::selectSealed(const Reading& reading) {
    const auto clause = dateClause(reading.since);
    const auto sql = reading.limit
                         ? "SELECT * FROM (SELECT * FROM secure_commands" + clause +
                               " ORDER BY started_at DESC,id DESC LIMIT " +
                               limitText(*reading.limit) + ") ORDER BY started_at,id"
                         : "SELECT * FROM secure_commands" + clause + " ORDER BY started_at,id";
    HistoryStatement statement(*connection_, sql);
    // Callers count from 2001 and the column from 1970, so the offset is added before the
    // comparison.
    if (reading.since) statement.bind(1, *reading.since + HistoryEntry::unixEpochOffset);
    std::vector<HistoryEntry> entries;
    std::size_t opened = 0;
    while (statement.step() == SQLITE_ROW) {
        auto* row = statement.get();
        if (sqlite3_column_type(row, 1) == SQLITE_NULL) {
            throw HistoryStoreError::sql("invalid encrypted history identity");
        }
        const auto identity = std::string(columnText(row, 1));
        const auto started = sqlite3_column_double(row, 2);
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(row, 3));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, 3));
        // Refuses an oversized row before the work of opening it. With a budget of 1,000, a
        // payload of 5,097 bytes stops here, while 5,096 goes on to the exact count below.
        if (reading.byteBudget && size > *reading.byteBudget + payloadSlack) {
            throw HistoryExport::Failure(HistoryExport::FailureCase::tooLarge);
        }
        const auto json = open({bytes, bytes ? size : 0}, std::string(recordLabel) + identity);
        // The budget covers all rows together, counted in opened bytes.
        opened += json.size();
        if (reading.byteBudget && opened > *reading.byteBudget) {
            throw HistoryExport::Failure(HistoryExport::FailureCase::tooLarge);
        }
        auto entry = decodeHistoryEntry({reinterpret_cast<const char*>(json.data()), json.size()});
        // Sorting and retention rely on the clear column, so it must agree with the sealed start.
        // The comparison is exact, without tolerance: encoding and decoding an entry must preserve
        // the double to the last bit.
        if (std::isnan(started) || std::isnan(entry.startedAt) ||
            entry.startedAtUnix() != started) {
            throw HistoryStoreError::sql("history timestamp mismatch");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Both queries return the same ten columns in the same order, which the numbered reads below
// depend on. The limited one adds id at the end, only so that the outer query can sort by it.
std::vector<HistoryEntry> HistoryStore::selectPlain(const Reading& reading) {
    const auto clause = dateClause(reading.since);
    const auto sql =
        reading.limit
            ? "SELECT * FROM (SELECT "
              "command,cwd,repo_root,git_branch,exit_code,duration,started_at,"
              "session,host,source,id FROM commands" +
                  clause + " ORDER BY started_at DESC, id DESC LIMIT " + limitText(*reading.limit) +
                  ") ORDER BY started_at, id"
            : "SELECT command,cwd,repo_root,git_branch,exit_code,duration,started_at,session,host,"
              "source FROM commands" +
                  clause + " ORDER BY started_at, id";
    HistoryStatement statement(*connection_, sql);
    if (reading.since) statement.bind(1, *reading.since + HistoryEntry::unixEpochOffset);
    std::vector<HistoryEntry> entries;
    std::size_t total = 0;
    while (statement.step() == SQLITE_ROW) {
        auto* row = statement.get();
        if (reading.byteBudget) {
            // The row is counted before its entry is built, and total runs across rows, so reading
            // stops at the first row that passes the budget.
            for (int column = 0; column < 10; ++column) {
                total += static_cast<std::size_t>(sqlite3_column_bytes(row, column));
            }
            if (total > *reading.byteBudget)
                throw HistoryExport::Failure(HistoryExport::FailureCase::tooLarge);
        }
        HistoryEntry entry;
        entry.command = optionalText(row, 0).value_or("");
        entry.cwd = optionalText(row, 1);
        entry.repoRoot = optionalText(row, 2);
        entry.gitBranch = optionalText(row, 3);
        if (sqlite3_column_type(row, 4) != SQLITE_NULL) {
            // Keeps the low 32 bits of a wider stored number instead of failing: 4294967295 reads
            // as -1.
            entry.exitCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(
                static_cast<std::uint64_t>(sqlite3_column_int64(row, 4))));
        }
        if (sqlite3_column_type(row, 5) != SQLITE_NULL)
            entry.duration = sqlite3_column_double(row, 5);
        entry.startedAt = HistoryEntry::fromUnix(sqlite3_column_double(row, 6));
        entry.session = optionalText(row, 7);
        entry.host = optionalText(row, 8);
        // NULL or a name that historySource does not know falls back to ombry, so such a row is
        // still readable.
        const auto source = optionalText(row, 9);
        entry.source = source ? historySource(*source).value_or(HistoryEntry::Source::ombry)
                              : HistoryEntry::Source::ombry;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// True means queued, not saved. The outcome shows up later in writeFailure(), which reflects the
// latest queued write: a failure sets the text and the next success clears it.
bool HistoryStore::record(const HistoryEntry& entry) {
    if (!accepts(entry.command)) return false;
    // The entry is copied into the block because the caller's may be gone when it runs. Exceptions
    // end inside the block, as no caller is waiting to receive them.
    queue_->async([this, entry] {
        try {
            insertRows({entry}, true);
            writeFailure_->withLock([](auto& failure) { failure.reset(); });
        } catch (...) {
            writeFailure_->withLock([](auto& failure) { failure = writeFailureText; });
        }
    });
    return true;
}

// Filters on the caller's thread, then writes and waits. Unlike record, a failed write throws to
// the caller and leaves writeFailure() alone.
std::size_t HistoryStore::append(const std::vector<HistoryEntry>& entries) {
    std::vector<HistoryEntry> kept;
    for (const auto& entry : entries) {
        if (accepts(entry.command)) kept.push_back(entry);
    }
    onQueue([&] { insertRows(kept, true); });
    return kept.size();
}

// The queue is serial, so an empty piece of work finishes only after the writes queued before it.
void HistoryStore::waitForPendingWrites() {
    onQueue([] {});
}

std::vector<HistoryEntry> HistoryStore::recent(std::optional<std::int64_t> limit) {
    return onQueue([&] { return select({limit, std::nullopt, std::nullopt}); });
}

std::vector<HistoryEntry> HistoryStore::exportEntries(std::optional<double> since) {
    // NaN or an infinity has no meaning as a start date and is refused before the queue is
    // involved.
    if (since && !std::isfinite(*since))
        throw HistoryExport::Failure(HistoryExport::FailureCase::invalidEntry);
    return onQueue([&] {
        auto* handle = connection_->handle();
        // A new limit of -1 only reads the current one. The min then ensures that an export can
        // lower the limit but not raise it.
        const int previous = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1);
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, std::min(previous, exportLengthLimit));
        // The connection serves later calls too, so the old limit comes back on every way out,
        // exceptions included.
        struct Restore {
            sqlite3* handle;
            int limit;
            ~Restore() { sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, limit); }
        } restore{handle, previous};
        std::vector<HistoryEntry> entries;
        try {
            // One row more than allowed is requested: its presence proves there are too many
            // entries without reading the rest of the table.
            entries = select({static_cast<std::int64_t>(HistoryExport::maximumEntries) + 1, since,
                              HistoryExport::maximumSourceBytes});
        } catch (const HistoryExport::Failure&) {
            throw;
        } catch (...) {
            // A value above the lowered length limit surfaces as a general SQLite failure; the
            // handle's error code tells it apart so the caller gets tooLarge. Other failures pass
            // unchanged.
            if (sqlite3_errcode(handle) == SQLITE_TOOBIG) {
                throw HistoryExport::Failure(HistoryExport::FailureCase::tooLarge);
            }
            throw;
        }
        if (entries.size() > HistoryExport::maximumEntries) {
            throw HistoryExport::Failure(HistoryExport::FailureCase::tooManyEntries);
        }
        return entries;
    });
}

std::int64_t HistoryStore::count() {
    return onQueue([&] {
        HistoryStatement statement(*connection_, cipher_ ? "SELECT count(*) FROM secure_commands"
                                                         : "SELECT count(*) FROM commands");
        return statement.step() == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : 0;
    });
}

// Plaintext rows are matched by SQL. Sealed ones cannot be, so every row is opened and compared,
// and the cost grows with the whole history.
void HistoryStore::deleteCommand(std::string_view command) {
    onQueue([&] {
        if (!cipher_) {
            HistoryStatement statement(*connection_, "DELETE FROM commands WHERE command = ?");
            statement.bind(1, command);
            statement.run();
            return;
        }
        std::vector<std::int64_t> matching;
        {
            // Reading completes before the first deletion, so a row that does not open throws with
            // nothing removed. The block also finalises the statement before the transaction
            // starts.
            HistoryStatement statement(*connection_,
                                       "SELECT id,identity,payload FROM secure_commands");
            while (statement.step() == SQLITE_ROW) {
                auto* row = statement.get();
                if (sqlite3_column_type(row, 1) == SQLITE_NULL) {
                    throw HistoryStoreError::sql("invalid encrypted history identity");
                }
                const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(row, 2));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, 2));
                const auto json = open({bytes, bytes ? size : 0},
                                       std::string(recordLabel) + std::string(columnText(row, 1)));
                const auto entry =
                    decodeHistoryEntry({reinterpret_cast<const char*>(json.data()), json.size()});
                if (canonicallyEqual(entry.command, command))
                    matching.push_back(sqlite3_column_int64(row, 0));
            }
        }
        connection_->execute("BEGIN IMMEDIATE");
        try {
            for (const auto id : matching) {
                // An id that has vanished since the read matches no row and does no harm.
                connection_->execute(
                    ("DELETE FROM secure_commands WHERE id=" + std::to_string(id)).c_str());
            }
            connection_->execute("COMMIT");
        } catch (...) {
            connection_->executeQuietly("ROLLBACK");
            throw;
        }
    });
}

// The statements run without a shared transaction, which VACUUM would refuse; if a later one
// fails, the rows are already gone. The imports table is left alone, so shells imported before
// still count as imported after a clear.
void HistoryStore::clear() {
    onQueue([&] {
        connection_->execute(
            cipher_ ? "DELETE FROM secure_commands; PRAGMA wal_checkpoint(TRUNCATE); "
                      "VACUUM; PRAGMA wal_checkpoint(TRUNCATE);"
                    // The cleared text must not stay behind in the log either.
                    : "DELETE FROM commands; VACUUM; PRAGMA wal_checkpoint(TRUNCATE);");
    });
}

// Zero or negative days count as 1. With days 30 and now 800,000,000, the cutoff is 800,000,000 -
// 2,592,000 = 797,408,000 since 2001, then shifted to Unix time. A row starting exactly at the
// cutoff stays.
std::int64_t HistoryStore::applyRetention(std::int64_t days, double now) {
    const double cutoff = now - static_cast<double>(std::max<std::int64_t>(days, 1)) * 86'400.0 +
                          HistoryEntry::unixEpochOffset;
    return onQueue([&] {
        HistoryStatement statement(*connection_, std::string("DELETE FROM ") +
                                                     (cipher_ ? "secure_commands" : "commands") +
                                                     " WHERE started_at < ?");
        statement.bind(1, cutoff);
        statement.run();
        // Reports the handle's latest change, so it must be read in the same piece of queue work
        // as the DELETE.
        return static_cast<std::int64_t>(sqlite3_changes64(connection_->handle()));
    });
}

// For code already on the queue: recordImport calls it inside its transaction, where hasImported
// would wait on the queue again.
bool HistoryStore::hasImportedOnQueue(HistoryEntry::Source source) {
    HistoryStatement statement(*connection_, "SELECT 1 FROM imports WHERE source = ?");
    statement.bind(1, std::string_view(rawValue(source)));
    return statement.step() == SQLITE_ROW;
}

bool HistoryStore::hasImported(HistoryEntry::Source source) {
    return onQueue([&] { return hasImportedOnQueue(source); });
}

std::size_t HistoryStore::recordImport(HistoryEntry::Source source,
                                       const std::vector<HistoryEntry>& entries,
                                       const std::filesystem::path& path, double now) {
    return onQueue([&]() -> std::size_t {
        // The write lock is held from before the check until the source is marked, so two
        // processes cannot both find it missing and import it twice.
        connection_->execute("BEGIN IMMEDIATE");
        try {
            if (hasImportedOnQueue(source)) {
                connection_->execute("COMMIT");
                return 0;
            }
            // Passes false because the transaction is already open. An empty list inserts nothing,
            // yet the source is still marked imported below.
            insertRows(entries, false);
            HistoryStatement statement(
                *connection_, "INSERT INTO imports(source, imported_at, path) VALUES (?,?,?)");
            statement.bind(1, std::string_view(rawValue(source)));
            statement.bind(2, now + HistoryEntry::unixEpochOffset);
            // The path column is not sealed, so an encrypted store leaves it NULL, as the upgrade
            // does with older paths.
            if (cipher_)
                statement.bindNull(3);
            else
                statement.bind(3, std::string_view(path.string()));
            statement.run();
            connection_->execute("COMMIT");
            return entries.size();
        } catch (...) {
            connection_->executeQuietly("ROLLBACK");
            throw;
        }
    });
}

}  // namespace OmbryLibrary
