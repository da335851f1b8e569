#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace OmbryCommon {

// The folders where Ombry's data (shaders, shell-integration scripts) may be, in search order:
// <program folder>/../share/ombry (installed, and the build tree's programs one folder below
// it), then <program folder>/share/ombry.
inline std::vector<std::filesystem::path> installedDataFolders() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const auto folder = program.parent_path();
    return {folder.parent_path() / "share" / "ombry", folder / "share" / "ombry"};
}

}  // namespace OmbryCommon
