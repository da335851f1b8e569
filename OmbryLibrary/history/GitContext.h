// The git repository around a folder and its current branch, found by reading the repository's
// own files (no git process). Never fails: anything unreadable gives no result or no branch.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace OmbryLibrary::GitContext {

// Folders examined upwards, the start folder included.
inline constexpr int maximumFolders = 64;
// Largest ".git" file or HEAD read; a larger one (or one that is not a regular file, such as a
// named pipe) gives no result, so a lookup never blocks.
inline constexpr std::size_t maximumFileBytes = 4096;

struct Info {
    std::string root;                   // the folder that holds ".git"
    std::optional<std::string> branch;  // branch, or the short commit of a detached head
    bool operator==(const Info&) const = default;
};

// A relative path is taken against the process's current directory.
std::optional<Info> info(const std::string& directory);
std::optional<std::string> branch(const std::string& gitDirectory);

// The small file at path read without blocking: only a regular file of at most
// maximumFileBytes; nothing otherwise.
std::optional<std::string> readSmallFile(const std::string& path);

}  // namespace OmbryLibrary::GitContext
