// The resource bundle of the integration scripts, found relative to the running program.
#include <unistd.h>

#include <array>
#include <system_error>

#include "integration/ShellIntegration.h"

namespace TermShell::ShellIntegration {

namespace {

std::optional<std::filesystem::path> programFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return program.parent_path();
}

// The installed layout first (bin/ beside share/ombry/), then a bundle beside the program.
std::optional<std::filesystem::path> lookUpResourceDirectory() {
    const auto folder = programFolder();
    if (!folder) return std::nullopt;
    const std::array candidates{*folder / installedResourcesFolder, *folder};
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (!std::filesystem::is_directory(candidate / bundleName, error)) continue;
        // The first bundle found is the module's bundle, with or without its script folder.
        return resourceDirectory(candidate);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> resourceDirectory(const std::filesystem::path& candidate) {
    std::error_code error;
    auto scripts = std::filesystem::canonical(candidate / bundleName / resourceFolderName, error);
    if (error || !std::filesystem::is_directory(scripts, error)) return std::nullopt;
    return scripts;
}

const std::optional<std::filesystem::path>& resourceDirectory() {
    static const std::optional<std::filesystem::path> directory = lookUpResourceDirectory();
    return directory;
}

}  // namespace TermShell::ShellIntegration
