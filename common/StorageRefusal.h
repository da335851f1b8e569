// The likely cause of a write that failed without one of its own (a daemon's start, the keyring's
// write of a new key): the file system a write into the folder would go to is full or read-only.
#pragma once

#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <utility>

#include "common/UnsavedText.h"

namespace OmbryCommon {

// The nearest existing folder of the path with ENOSPC when its file system has no block or file
// left for a user, EROFS when it is read-only; none otherwise or when nothing can be looked at.
inline std::optional<std::pair<std::filesystem::path, int>> storageRefusal(
    std::filesystem::path folder) {
    std::error_code error;
    while (!folder.empty() && !std::filesystem::exists(folder, error) &&
           folder != folder.parent_path())
        folder = folder.parent_path();
    struct statvfs volume {};
    if (folder.empty() || ::statvfs(folder.c_str(), &volume) != 0) return std::nullopt;
    if ((volume.f_flag & ST_RDONLY) != 0) return std::pair{folder, EROFS};
    if (volume.f_bavail == 0 || (volume.f_files > 0 && volume.f_favail == 0))
        return std::pair{folder, ENOSPC};
    return std::nullopt;
}

// "In “<folder>”: <cause>." when the folder's file system is full or read-only, else otherwise.
inline std::string storageCauseOr(const std::filesystem::path& folder, std::string otherwise) {
    const auto refusal = storageRefusal(folder);
    return refusal ? causeText(refusal->first, refusal->second) : std::move(otherwise);
}

}  // namespace OmbryCommon
