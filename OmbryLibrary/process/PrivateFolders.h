// Creating a store's folder: the folder and its missing parents with mode 0700.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace OmbryLibrary {

// Folders that exist are left as they are; a creation failure throws std::system_error with the
// message given.
inline void createPrivateFolders(const std::filesystem::path& directory, const char* failure) {
    constexpr mode_t folderMode = 0700;
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (::mkdir(partial.c_str(), folderMode) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), failure);
    }
}

}  // namespace OmbryLibrary
