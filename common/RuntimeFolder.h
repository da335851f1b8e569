// The per-user runtime folders. The session's: $XDG_RUNTIME_DIR when it names an absolute path
// (a relative one is ignored, as the base directory rules say). Ombry's own: "ombry" inside it,
// or "ombry-<uid>" in the system's temporary folder when the session has no runtime folder.
// Another user may make that fallback first; isPrivateFolder() is then false and the callers
// refuse to use it.
#pragma once

#include <filesystem>
#include <optional>

namespace OmbryCommon::RuntimeFolder {

// The name of Ombry's folder inside the session's runtime folder.
inline constexpr const char* ownName = "ombry";

// The session's runtime folder, when it has one.
std::optional<std::filesystem::path> session();

// Ombry's folder's path; nothing is made (makePrivateFolders() makes it).
std::filesystem::path path();

}  // namespace OmbryCommon::RuntimeFolder
