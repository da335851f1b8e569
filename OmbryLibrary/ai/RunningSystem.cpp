// Reading the distribution's name and the login shell for model prompts.
#include "OmbryLibrary/ai/RunningSystem.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "pty/process/PTYProcess.h"

namespace OmbryLibrary {
namespace {

constexpr std::string_view fallbackSystem = "Linux";
constexpr std::string_view fallbackShell = "sh";
// An os-release file larger than this is not one.
constexpr std::streamsize maxOsReleaseBytes = 64 * 1024;

// The value of KEY=VALUE with its quotes and escapes removed.
std::string withoutShellQuotes(std::string_view value) {
    // Only a matching pair is stripped, and the size test keeps a lone quote character from
    // counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t index = 0; index < value.size(); ++index) {
        // The backslash is dropped and the next character is kept as it is, so a\$b gives a$b. A
        // backslash at the very end has nothing to escape and stays.
        if (value[index] == '\\' && index + 1 < value.size()) ++index;
        text += value[index];
    }
    return text;
}

// Gives the first line that starts with key and '=' and has a non-empty value. Matching from the
// start of the line keeps NAME from finding PRETTY_NAME=, and an empty value lets the search go on
// to a later line.
std::optional<std::string> field(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the last line would be read again
        // without end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == '=') {
            auto value = withoutShellQuotes(line.substr(key.size() + 1));
            if (!value.empty()) return value;
        }
    }
    return std::nullopt;
}

// An absent file and an empty one both give empty text, and a longer file is cut at the limit.
std::string readBounded(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string text(static_cast<std::size_t>(maxOsReleaseBytes), '\0');
    file.read(text.data(), maxOsReleaseBytes);
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

}  // namespace

std::string RunningSystem::systemName(std::string_view osRelease) {
    if (auto pretty = field(osRelease, "PRETTY_NAME")) return *pretty;
    if (auto name = field(osRelease, "NAME")) return *name;
    return std::string(fallbackSystem);
}

std::string RunningSystem::shellName(std::string_view shellPath) {
    const auto slash = shellPath.find_last_of('/');
    const auto name = slash == std::string_view::npos ? shellPath : shellPath.substr(slash + 1);
    // A path ending in a slash has an empty last piece, so it gives the fallback too.
    return name.empty() ? std::string(fallbackShell) : std::string(name);
}

RunningSystem RunningSystem::current() {
    std::string osRelease = readBounded("/etc/os-release");
    if (osRelease.empty()) osRelease = readBounded("/usr/lib/os-release");
    return {systemName(osRelease), shellName(TermPTY::PTYProcess::defaultShellPath())};
}

std::string RunningSystem::command() const { return shell + " command on " + system; }

}  // namespace OmbryLibrary
