// The terminal editors that may run in an editor split, and how one is found: the command's
// first word must name a known editor, by bare name (searched on PATH, then the fallback
// folders) or by absolute path.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct TerminalEditor {
    static constexpr std::array<std::string_view, 15> knownEditors = {
        "vi",    "vim", "nvim", "nano", "pico", "micro", "hx",    "helix",
        "emacs", "mg",  "kak",  "joe",  "ne",   "jed",   "mcedit"};
    // Searched after PATH's entries, in this order.
    static constexpr std::array<std::string_view, 4> fallbackFolders = {
        "/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"};

    using ExecutableTest = std::function<bool(const std::string& path)>;

    // The editor's executable, or none when the command does not name a known editor or none
    // is executable where it is looked for. Arguments after the first word are not used.
    static std::optional<std::string> resolve(std::string_view command,
                                              const std::optional<std::string>& searchPath,
                                              const ExecutableTest& isExecutable);

    // A regular file this process may execute.
    static bool isExecutableFile(const std::string& path);
};

}  // namespace OmbryLibrary
