// A command store on a library file in the test's own folder, and small builders of commands.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/tests/library/SavedCommandPrinter.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary::Testing {

inline SavedCommand makeCommand(std::string title, std::string commandTemplate = "echo hello") {
    SavedCommand command;
    command.id = VarekAICore::UUID::random();
    command.title = std::move(title);
    command.commandTemplate = std::move(commandTemplate);
    command.createdAt = std::chrono::system_clock::now();
    return command;
}

// The case of the store failure the call throws; nothing when it succeeds.
template <typename Call>
std::optional<CommandStoreErrorCase> storeFailure(Call&& call) {
    try {
        call();
        return std::nullopt;
    } catch (const CommandStoreError& error) {
        return error.failureCase();
    }
}

inline mode_t permissionsOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

inline ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_ino;
}

class CommandStoreTest : public ::testing::Test {
  protected:
    TemporaryFolder folder{"ombry-library-store"};
    std::filesystem::path file = folder.path / "data" / "commands.json";
    std::filesystem::path lockFile = folder.path / "data" / "commands.json.lock";

    std::string text(CommandStoreErrorCase failureCase) const {
        return CommandStoreError(failureCase).what();
    }
};

}  // namespace OmbryLibrary::Testing
