// The command library file on disk ("commands.json" with "commands.json.lock" beside it): its
// bounded read, its decoding and encoding, the advisory lock of one change, and the atomic
// private write. The command store is its only user.
//
// The file: {"commands": [saved commands], "version": 1}, pretty-printed with sorted keys.
// Reading accepts exactly that: valid UTF-8 JSON nested at most maximumNestingDepth deep, the
// integer version 1 and an array of which every element reads as a saved command.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/library/SavedCommand.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary::CommandLibraryFile {

inline constexpr int fileVersion = 1;
// A larger file is never read: unreadable at load, changed at a change check.
inline constexpr std::size_t maximumBytes = 16 * 1024 * 1024;
// Arrays and objects deeper than this are not read; the file itself needs four levels.
inline constexpr std::size_t maximumNestingDepth = 64;
inline constexpr std::string_view lockSuffix = ".lock";

// What stands at the path.
struct Contents {
    enum class Status {
        missing,     // nothing there
        read,        // bytes holds the whole file
        tooLarge,    // more than maximumBytes
        notAFile,    // a folder, a FIFO or another special file
        readFailed,  // error holds the errno
    };
    Status status = Status::missing;
    std::string bytes;
    int error = 0;
};

Contents read(const std::filesystem::path& file);

// Whether what stands at the path is exactly the expected bytes (nothing there when absent),
// read in pieces so a large file is never held whole; differs for a special file or one past
// maximumBytes. Throws std::system_error when the file cannot be read.
bool holds(const std::filesystem::path& file, const std::optional<std::string>& expected);

// The commands, or nothing when the bytes are not a usable library file.
std::optional<std::vector<SavedCommand>> decode(std::string_view bytes, SavedCommand::Date now);
std::string encode(const std::vector<SavedCommand>& commands);

// Opens the lock file (created 0600, never through a symbolic link) and takes its exclusive
// advisory lock without waiting; nothing when it cannot be opened or another holder has it. The
// lock goes with the descriptor.
std::optional<OmbryCommon::OwnedDescriptor> lock(const std::filesystem::path& file);

// Creates the folder and its missing parents, 0700 each; existing ones keep their bits. Throws
// std::system_error.
void createFolders(const std::filesystem::path& folder);

// Writes a 0600 temporary sibling, syncs it, renames it over the file and syncs the folder.
// Throws std::system_error; on failure the old file stays in place.
void replace(const std::filesystem::path& file, std::string_view bytes);

}  // namespace OmbryLibrary::CommandLibraryFile
