// The checks of a private folder or file under the QA profile: opened without following a final
// symbolic link, owned by the real user, no group or other permission bits, no extended ACL
// entries (a file system without ACL support has none).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace Ombry::PrivatePath {

bool isPrivateFolder(const std::filesystem::path& folder);
// The file's bytes when it is a private regular file with one link and at most limit bytes.
std::optional<std::vector<unsigned char>> readPrivateFile(const std::filesystem::path& file,
                                                          std::size_t limit);

}  // namespace Ombry::PrivatePath
