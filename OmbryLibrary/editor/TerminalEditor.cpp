// Resolving a terminal editor command to its executable.
#include "OmbryLibrary/editor/TerminalEditor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace OmbryLibrary {
namespace {

// Only spaces and tabs separate words and quotes have no meaning: "  nvim -R a" gives "nvim", and
// a blank command gives an empty string, which matches no editor.
std::string firstWord(std::string_view command) {
    const auto start = command.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    const auto end = command.find_first_of(" \t", start);
    return std::string(command.substr(start, end == std::string_view::npos ? end : end - start));
}

std::vector<std::string> searchFolders(const std::optional<std::string>& searchPath) {
    std::vector<std::string> folders;
    if (searchPath) {
        std::size_t start = 0;
        // The last entry sets start to size + 1, which ends the loop; an empty path still gives
        // one empty entry.
        while (start <= searchPath->size()) {
            std::size_t colon = searchPath->find(':', start);
            if (colon == std::string::npos) colon = searchPath->size();
            std::string entry = searchPath->substr(start, colon - start);
            // Empty and relative entries depend on the current folder and are skipped: "/a::b:/c"
            // gives "/a" and "/c".
            if (entry.starts_with('/')) folders.push_back(std::move(entry));
            start = colon + 1;
        }
    }
    for (auto folder : TerminalEditor::fallbackFolders) folders.emplace_back(folder);
    return folders;
}

}  // namespace

std::optional<std::string> TerminalEditor::resolve(std::string_view command,
                                                   const std::optional<std::string>& searchPath,
                                                   const ExecutableTest& isExecutable) {
    const std::string candidate = firstWord(command);
    const auto slash = candidate.rfind('/');
    // "/usr/bin/vim" is matched as "vim", while the whole candidate is what gets tested and
    // returned.
    const std::string name = slash == std::string::npos ? candidate : candidate.substr(slash + 1);
    if (std::find(knownEditors.begin(), knownEditors.end(), name) == knownEditors.end())
        return std::nullopt;
    // A NUL in the folder part would cut the path short in the system calls.
    if (candidate.find('\0') != std::string::npos) return std::nullopt;
    if (candidate.starts_with('/'))
        return isExecutable(candidate) ? std::optional(candidate) : std::nullopt;
    // A relative path such as "bin/vim" is refused, not searched for.
    if (slash != std::string::npos) return std::nullopt;
    for (const auto& folder : searchFolders(searchPath)) {
        std::string path = folder.ends_with('/') ? folder + candidate : folder + "/" + candidate;
        if (isExecutable(path)) return path;
    }
    return std::nullopt;
}

bool TerminalEditor::isExecutableFile(const std::string& path) {
    struct stat status {};
    // stat follows links, so a link to an executable passes. The regular-file test is needed
    // because access also grants X_OK on folders.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace OmbryLibrary
