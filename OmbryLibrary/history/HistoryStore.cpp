// The history database: location, opening, schema preparation, the upgrade to sealed rows, the
// key check and the key preflight.
#include "OmbryLibrary/history/HistoryStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "OmbryLibrary/history/HistoryConnection.h"
#include "VarekSecurity/envelope/Envelope.h"
#include "common/PrivateFolder.h"
#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {
namespace {

// The page cache is raised to 64 MiB so that one large batch (an import, an upgrade) does not
// spill the random-identity index to the log page by page.
constexpr const char* connectionSettings =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; "
    "PRAGMA cache_size=-65536;";
// Set on the handle before its first statement: another process's connection that closes
// takes the file's lock for its last checkpoint, and an open meanwhile must wait, not fail.
constexpr int busyTimeoutMilliseconds = 2000;

// Each statement tolerates tables that already exist, so the script can run again on a file still
// at version 0. A new file opened with a cipher passes through this layout too: schemaOne runs
// first, then upgradeAndVerifyKey turns the empty tables into schema 2. started_at holds Unix
// seconds, while HistoryEntry counts from 2001.
constexpr const char* schemaOne =
    "BEGIN;\n"
    "CREATE TABLE IF NOT EXISTS commands(\n"
    "    id INTEGER PRIMARY KEY,\n"
    "    command TEXT NOT NULL,\n"
    "    cwd TEXT, repo_root TEXT, git_branch TEXT,\n"
    "    exit_code INTEGER, duration REAL,\n"
    "    started_at REAL NOT NULL,\n"
    "    session TEXT, host TEXT,\n"
    "    source TEXT NOT NULL DEFAULT 'ombry');\n"
    "CREATE INDEX IF NOT EXISTS commands_started ON commands(started_at);\n"
    "CREATE INDEX IF NOT EXISTS commands_command ON commands(command);\n"
    "CREATE TABLE IF NOT EXISTS imports(source TEXT PRIMARY KEY, imported_at REAL NOT NULL, path "
    "TEXT);\n"
    "PRAGMA user_version = 1;\n"
    "COMMIT;";

// Only identity and started_at stay readable; the command and its other details are inside
// payload. The clear start lets SQL sort, filter and expire rows without opening them.
// selectSealed reads SELECT * by column number (1 identity, 2 started_at, 3 payload), so the
// column order must not change. There is no BEGIN because the script runs inside the upgrade's
// transaction.
constexpr const char* schemaTwo =
    "CREATE TABLE secure_commands(id INTEGER PRIMARY KEY, identity TEXT UNIQUE NOT NULL, "
    "started_at REAL NOT NULL, payload BLOB NOT NULL);\n"
    "CREATE INDEX secure_commands_started ON secure_commands(started_at);\n"
    "CREATE TABLE history_crypto(check_value BLOB NOT NULL, cleanup_pending INTEGER NOT NULL);";

// Removes plaintext left in freed pages and in the log after an upgrade. VACUUM itself writes
// through the log, hence a checkpoint on both sides of it. The flag is cleared only after that, so
// a purge cut short runs again at the next open. VACUUM is refused inside a transaction, so the
// script opens none.
constexpr const char* purgeScript =
    "PRAGMA wal_checkpoint(TRUNCATE); VACUUM; PRAGMA wal_checkpoint(TRUNCATE); UPDATE "
    "history_crypto SET cleanup_pending=0; PRAGMA wal_checkpoint(TRUNCATE);";

// A view of the same memory, not a copy: it must not outlive text.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Works on the text of the path alone, so the file need not exist yet: "/a/b/../c" and "/a/c"
// compare equal.
std::filesystem::path standardised(const std::filesystem::path& path) {
    return std::filesystem::absolute(path).lexically_normal();
}

std::string preflightFailure(const char* what, int code) {
    return std::string("History key preflight could not ") + what + " (SQLite " +
           std::to_string(code) + ").";
}

std::string unrecognizedVersion(std::int64_t version) {
    return "History key preflight found an unrecognized schema version (" +
           std::to_string(version) + ").";
}

std::int32_t userVersion(const HistoryConnection& connection) {
    HistoryStatement statement(connection, "PRAGMA user_version");
    if (statement.step() != SQLITE_ROW) return 0;
    return sqlite3_column_int(statement.get(), 0);
}

}  // namespace

// A relative or empty XDG_DATA_HOME is ignored and HOME is used instead. With HOME unset or empty
// too, the result is "/.local/share/ombry/history.sqlite".
std::filesystem::path HistoryStore::defaultURL() {
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        data = std::filesystem::path(home && *home ? home : "/") / ".local/share";
    }
    return data / "ombry" / "history.sqlite";
}

// The limit counts bytes, not characters: 4,096 pass and 4,097 do not. A leading newline passes
// the first test, so "\nls" is recordable, while "\n\n" is turned away by the last one as blank.
bool HistoryStore::isRecordable(std::string_view command) {
    if (command.empty() || command.front() == ' ' || command.front() == '\t') return false;
    if (command.size() > maximumCommandBytes) return false;
    return command.find_first_not_of(" \t\n\r\v\f") != std::string_view::npos;
}

HistoryStore::HistoryStore(std::filesystem::path url, std::optional<HistoryCipher> cipher,
                           SecretTest isSecret)
    : queue_(OmbryDispatch::SerialQueue::create(queueLabel)),
      writeFailure_(std::make_unique<OmbryCommon::Locked<std::optional<std::string>>>()) {
    // Checked before any folder or file is made, so a refusal at the default location leaves the
    // disk untouched. Elsewhere a missing cipher is allowed and gives a plaintext store.
    if (!cipher && standardised(url) == standardised(defaultURL())) {
        throw HistoryStoreError::encryptionRequired();
    }
    cipher_ = std::move(cipher);
    url_ = std::move(url);
    isSecret_ = std::move(isSecret);
    const auto folder = url_.parent_path();
    if (!folder.empty()) {
        // Only the folders made here get 0700; an existing folder keeps its permissions.
        int error = OmbryCommon::makePrivateFolders(folder);
        // Success alone does not prove that the path is a folder, so that is checked separately
        // and reported as ENOTDIR.
        if (error == 0 && !std::filesystem::is_directory(folder)) error = ENOTDIR;
        if (error != 0)
            throw std::filesystem::filesystem_error(
                "cannot create directories", folder,
                std::error_code(error, std::generic_category()));
    }
    sqlite3* handle = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, which is why later use of the
    // handle has to stay on the serial queue.
    const int result =
        sqlite3_open_v2(url_.c_str(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK || !handle) {
        // The message belongs to the handle, so it is copied before the close. SQLite can return a
        // handle even when opening fails, and that one must be closed as well.
        const std::string message = handle ? sqlite3_errmsg(handle) : "cannot open";
        if (handle) sqlite3_close_v2(handle);
        throw HistoryStoreError::open(message);
    }
    sqlite3_busy_timeout(handle, busyTimeoutMilliseconds);
    connection_ = std::make_shared<HistoryConnection>(handle);
    ::chmod(url_.c_str(), 0600);
    // Waits for the schema work, so its exceptions leave through the constructor and no caller
    // gets a store whose key is unverified.
    onQueue([this] { prepareSchema(); });
}

HistoryStore::~HistoryStore() {
    // Statement and handle are used only on the queue; release them there.
    if (queue_) {
        // The wait also lets writes queued earlier by record finish; they hold this and would
        // otherwise run on a destroyed store. The cached statement goes first because it was
        // prepared on the connection.
        onQueue([this] {
            insert_.reset();
            connection_.reset();
        });
    }
}

std::optional<std::string> HistoryStore::writeFailure() const {
    return writeFailure_->withLock([](auto& failure) { return failure; });
}

// Needs a cipher: cipher_ is dereferenced unchecked here and in open, and callers reach them only
// on the encrypted paths. The same context must be given again to open the result.
std::vector<std::uint8_t> HistoryStore::seal(std::string_view plaintext,
                                             std::string_view context) const {
    return VarekSecurity::Envelope::seal(bytesOf(plaintext), cipher_->key, context);
}

std::vector<std::uint8_t> HistoryStore::open(std::span<const std::uint8_t> sealed,
                                             std::string_view context) const {
    return VarekSecurity::Envelope::open(sealed, cipher_->key, context);
}

// The version is read once, before schemaOne can raise it, and passed on as found. Without a
// cipher, 0 becomes 1 and stays there, 1 is used as it is, and 2 is refused. With one, 0 and 1 are
// upgraded and 2 only has its key checked.
void HistoryStore::prepareSchema() {
    connection_->execute(connectionSettings);
    const auto version = userVersion(*connection_);
    if (version > currentVersion) throw HistoryStoreError::unsupportedVersion(version);
    if (version == 2 && !cipher_) throw HistoryStoreError::encryptionRequired();
    if (version <= 0) connection_->execute(schemaOne);
    if (cipher_) upgradeAndVerifyKey(version);
}

// Upgrades in one transaction when needed, then proves the key against the stored check value on
// every open with a cipher, a fresh upgrade included.
void HistoryStore::upgradeAndVerifyKey(std::int32_t fromVersion) {
    if (!cipher_) throw HistoryStoreError::encryptionRequired();
    if (fromVersion <= 1) {
        // Reads every row first. Text that is not valid UTF-8 throws here, before the upgrade has
        // changed anything.
        const auto plain = selectPlain({});
        // The checkpoint has to precede BEGIN, since SQLite refuses one inside a write
        // transaction.
        connection_->execute("PRAGMA wal_checkpoint(TRUNCATE); BEGIN IMMEDIATE;");
        try {
            connection_->execute(schemaTwo);
            const auto check = seal(checkPlaintext, keyCheckContext);
            // The 1 sets cleanup_pending in the same transaction as the sealed rows, so the need
            // for a purge survives a crash right after COMMIT.
            HistoryStatement insertCheck(*connection_, "INSERT INTO history_crypto VALUES (?,1)");
            insertCheck.bindBlob(1, check);
            insertCheck.run();
            insertSealed(plain, false);
            // Reads everything back through the key before the plaintext table is dropped. Rows
            // were inserted in the order of plain, so new ids keep the order of equal start times:
            // ids 7 and 9 become 1 and 2, and the lists can be compared directly.
            if (selectSealed({}) != plain) {
                throw HistoryStoreError::sql("encrypted migration verification failed");
            }
            // The version changes with the data, so an interruption leaves either a whole schema 1
            // or a whole schema 2. Import paths are cleared because that column is not sealed.
            connection_->execute(
                "DROP TABLE commands; UPDATE imports SET path=NULL; PRAGMA user_version=2; "
                "COMMIT;");
        } catch (...) {
            connection_->executeQuietly("ROLLBACK");
            throw;
        }
    }
    std::vector<std::uint8_t> checkValue;
    std::int64_t cleanupPending = 0;
    {
        // The block finalises the statement before the purge below: VACUUM fails while another
        // statement is in progress. The blob is copied out for the same reason, as its memory
        // belongs to the statement.
        int result = SQLITE_OK;
        HistoryStatement statement(connection_->handle(),
                                   "SELECT check_value,cleanup_pending FROM history_crypto",
                                   result);
        if (result != SQLITE_OK || sqlite3_step(statement.get()) != SQLITE_ROW) {
            throw HistoryStoreError::sql(connection_->message());
        }
        const auto* bytes =
            static_cast<const std::uint8_t*>(sqlite3_column_blob(statement.get(), 0));
        const auto size = sqlite3_column_bytes(statement.get(), 0);
        if (bytes && size > 0) checkValue.assign(bytes, bytes + size);
        cleanupPending = sqlite3_column_int64(statement.get(), 1);
    }
    const auto opened = open(checkValue, keyCheckContext);
    if (std::string_view(reinterpret_cast<const char*>(opened.data()), opened.size()) !=
        checkPlaintext) {
        throw HistoryStoreError::encryptionRequired();
    }
    // Comes after the key check, so old plaintext is erased only once this key is known to open
    // the check value.
    if (cleanupPending != 0) connection_->execute(purgeScript);
}

bool HistoryStore::keyPreflight(const std::filesystem::path& url) {
    struct stat status {};
    // lstat does not follow a link, so a symbolic link at the file's own name fails the
    // regular-file test below. Only a missing file counts as no history; other errors throw.
    if (::lstat(url.c_str(), &status) != 0) {
        if (errno == ENOENT) return false;
        throw HistoryStoreError::encryptionRequired();
    }
    if (!S_ISREG(status.st_mode)) throw HistoryStoreError::encryptionRequired();
    std::error_code error;
    // A bare file name has an empty parent, which canonical cannot resolve.
    auto parent = url.parent_path();
    if (parent.empty()) parent = ".";
    // NOFOLLOW refuses links anywhere in the path, so linked parent folders are resolved first and
    // only the last component is left for it to judge.
    const auto realParent = std::filesystem::canonical(parent, error);
    if (error) throw HistoryStoreError::encryptionRequired();
    const auto path = (realParent / url.filename()).string();

    sqlite3* handle = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK || !handle) {
        if (handle) sqlite3_close_v2(handle);
        throw HistoryStoreError::sql(preflightFailure("open the database", opened));
    }
    sqlite3_busy_timeout(handle, busyTimeoutMilliseconds);
    const HistoryConnection connection(handle);
    int result = SQLITE_OK;
    std::int64_t version = 0;
    {
        HistoryStatement statement(handle, "PRAGMA user_version", result);
        if (result != SQLITE_OK)
            throw HistoryStoreError::sql(preflightFailure("prepare the schema check", result));
        result = sqlite3_step(statement.get());
        if (result != SQLITE_ROW)
            throw HistoryStoreError::sql(preflightFailure("read the schema", result));
        version = sqlite3_column_int64(statement.get(), 0);
    }
    if (version == 1) return false;
    // Newer versions count as encrypted too: version 3 gives true here, and the constructor then
    // refuses it as unsupported.
    if (version >= 2) return true;
    if (version < 0) throw HistoryStoreError::sql(unrecognizedVersion(version));
    // Version 0 is ambiguous. A file with no schema objects is simply new and gives false; one
    // that has tables but no version is not recognised and throws.
    HistoryStatement count(handle, "SELECT count(*) FROM sqlite_master", result);
    if (result != SQLITE_OK || sqlite3_step(count.get()) != SQLITE_ROW) {
        throw HistoryStoreError::sql("History key preflight could not inspect the schema.");
    }
    if (sqlite3_column_int64(count.get(), 0) == 0) return false;
    throw HistoryStoreError::sql(unrecognizedVersion(0));
}

}  // namespace OmbryLibrary
