// A history database of the test's own: a private folder, a random key and raw SQLite access
// to the file for checks and damage.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryStore.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/crypto/SystemRandom.h"

namespace OmbryLibrary::Testing {

inline HistoryEntry entryAt(std::string command, double startedAt) {
    HistoryEntry entry;
    entry.command = std::move(command);
    entry.startedAt = startedAt;
    return entry;
}

inline std::vector<std::string> commandsOf(const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> commands;
    for (const auto& entry : entries) commands.push_back(entry.command);
    return commands;
}

// Runs SQL on the file directly; answers the first column of every row as text.
inline std::vector<std::string> rawQuery(const std::filesystem::path& file,
                                         const std::string& sql) {
    sqlite3* handle = nullptr;
    std::vector<std::string> rows;
    // Creates a missing file but not its folder.
    if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close_v2(handle);
        ADD_FAILURE() << "cannot open " << file;
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = sql.c_str();
    // prepare compiles one statement and moves tail past it, so SQL with several statements runs
    // piece by piece.
    while (tail && *tail) {
        if (sqlite3_prepare_v2(handle, tail, -1, &statement, &tail) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(handle);
            break;
        }
        // No error and no statement means that just blanks or a comment were left.
        if (!statement) break;
        // A step that fails ends the loop like one that is done, without a test failure. A
        // statement refused by a constraint therefore passes quietly.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // The text belongs to SQLite until the next step, so it is copied. SQL NULL becomes
            // the word NULL.
            rows.emplace_back(text ? text : "NULL");
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(handle);
    return rows;
}

inline HistoryCipher randomCipher() {
    std::vector<std::uint8_t> bytes(32);
    EXPECT_EQ(OmbryCrypto::SystemRandom::fill(bytes), 0);
    return HistoryCipher{OmbryCrypto::SymmetricKey(bytes)};
}

class HistoryStoreFixture : public ::testing::Test {
  protected:
    std::unique_ptr<HistoryStore> openStore(std::optional<HistoryCipher> cipher) {
        // The predicate stands in for secret detection: a command containing SECRET counts as one.
        return std::make_unique<HistoryStore>(
            file, std::move(cipher), [](std::string_view command) {
                return command.find("SECRET") != std::string_view::npos;
            });
    }
    std::unique_ptr<HistoryStore> openEncrypted() {
        // Builds a new cipher from the same key bytes, so a file can be reopened as often as a
        // test needs.
        return openStore(HistoryCipher{OmbryCrypto::SymmetricKey(key.key.bytes())});
    }
    std::string version() { return rawQuery(file, "PRAGMA user_version").at(0); }
    // Every byte of the database and its companions.
    std::string allFileBytes() {
        std::string bytes;
        // Text removed from the main file can survive in the write-ahead log or journal, so
        // searches cover these too.
        for (const auto* suffix : {"", "-wal", "-shm", "-journal"}) {
            bytes += contentsOf(file.string() + suffix);
        }
        return bytes;
    }

    // Must stay before file, whose initialiser reads folder.path.
    TemporaryFolder folder{"ombry-history"};
    // The data folder is not made here; a test that writes the file itself creates it first.
    std::filesystem::path file = folder.path / "data" / "history.sqlite";
    HistoryCipher key = randomCipher();
};

}  // namespace OmbryLibrary::Testing
