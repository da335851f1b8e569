// One entry of a listed folder, its listing order (folders first, then names in file-browser
// order), and the listing of a local folder, bounded at localListingBound entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OmbryLibrary {

struct FileRow {
    // Entries read of a local folder before sorting; the rest are not listed.
    static constexpr std::size_t localListingBound = 20'000;

    std::string name;  // last path component
    std::string path;  // full path; the row's identity
    bool isDirectory = false;
    bool isSymlink = false;
    std::optional<std::uint64_t> size;

    // The entry at path, read without following a final link; kind and size stay unset when it
    // cannot be read.
    static FileRow local(std::string name, std::string path);

    bool operator==(const FileRow&) const = default;
};

// Folders before other entries, then names in file-browser order (case ignored, digit runs by
// value); equal names keep no defined order.
void sortRows(std::vector<FileRow>& rows);

// The first localListingBound entries of the folder in the order the system returns them, then
// sorted. Throws std::system_error when the folder cannot be read.
std::vector<FileRow> listLocalDirectory(const std::string& folder);

}  // namespace OmbryLibrary
