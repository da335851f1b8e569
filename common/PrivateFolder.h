// Folders whose contents their owner alone may reach: made 0700 on the way down, judged by
// owner and mode, opened without following a link. The files in them are written by
// PrivateFileWriter.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

#include "common/OwnedDescriptor.h"

namespace OmbryCommon {

inline constexpr mode_t privateFolderMode = 0700;

// Makes each missing folder on the way to `folder` (0700, and given 0700 again so a narrow umask
// cannot take the owner's bits); whatever is already there is left as it is, for
// isPrivateFolder() to judge. 0 once the path exists, else the errno value of the first failure:
// of looking at the path (other than "not there") or of making a folder, whose path goes to
// `failedAt` when given.
int makePrivateFolders(const std::filesystem::path& folder,
                       std::filesystem::path* failedAt = nullptr);

// A folder itself (a link to one does not count), owned by this process's user, with no group or
// other permission bits.
bool isPrivateFolder(const struct stat& status);
bool isPrivateFolder(const std::filesystem::path& folder);

// The folder `name` inside `parent`, made 0700 when missing and opened without following a link
// in its last step; empty when it cannot be made or opened or is not private.
OwnedDescriptor openPrivateFolder(const std::filesystem::path& parent, const char* name);

}  // namespace OmbryCommon
