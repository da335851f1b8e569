// The folder of the integration scripts, found relative to the running program.
#include <system_error>

#include "TermShell/integration/ShellIntegration.h"
#include "common/InstalledData.h"

namespace TermShell::ShellIntegration {

namespace {

// The first data folder that holds the script folder.
std::optional<std::filesystem::path> lookUpResourceDirectory() {
    for (const auto& candidate : OmbryCommon::installedDataFolders()) {
        if (auto scripts = resourceDirectory(candidate)) return scripts;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> resourceDirectory(const std::filesystem::path& candidate) {
    std::error_code error;
    auto scripts = std::filesystem::canonical(candidate / resourceFolderName, error);
    if (error || !std::filesystem::is_directory(scripts, error)) return std::nullopt;
    return scripts;
}

const std::optional<std::filesystem::path>& resourceDirectory() {
    static const std::optional<std::filesystem::path> directory = lookUpResourceDirectory();
    return directory;
}

}  // namespace TermShell::ShellIntegration
