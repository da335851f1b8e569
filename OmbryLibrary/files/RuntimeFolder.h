// The per-user runtime folder for private sockets and temporary files: "ombry" inside
// $XDG_RUNTIME_DIR, or "ombry-<uid>" in the system's temporary folder when the session has no
// runtime folder. Another user may make the fallback first; isPrivateFolder() is then false and
// the callers refuse to use it.
#pragma once

#include <filesystem>

namespace OmbryLibrary::RuntimeFolder {

// The folder's path; nothing is made.
std::filesystem::path path();

// Makes the folder and its missing parents with mode 0700; whatever already exists at the path
// is left as it is (isPrivateFolder() judges it). False when it could not be made.
bool make(const std::filesystem::path& folder);

// A directory itself (a link to one does not count), owned by this process's user, with no
// group or other permission bits.
bool isPrivateFolder(const std::filesystem::path& folder);

}  // namespace OmbryLibrary::RuntimeFolder
