// The command-line tool's folder.
#include "TermMux/launch/CommandLineToolFolder.h"

#include <unistd.h>

#include "common/InstalledData.h"

namespace TermMux {
namespace {

// Looks for an executable "ombry" in the bin folder of each installed data folder, in the order
// they are listed, and then beside the running program itself.
bool isExecutableFile(const std::filesystem::path& path) {
    return path.is_absolute() && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> commandLineToolFolder() {
    for (const auto& data : OmbryCommon::installedDataFolders())
        if (isExecutableFile(data / "bin" / "ombry")) return data / "bin";
    // With the error code a link that cannot be read gives no folder instead of an exception.
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    auto folder = self.parent_path();
    if (isExecutableFile(folder / "ombry")) return folder;
    return std::nullopt;
}

}  // namespace TermMux
