// Reading sudo's local PAM file and preparing the text and command that would enable the sensor.
#include "OmbryLibrary/ssh/SudoTouchIDState.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "OmbryLibrary/ssh/TextLines.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// The fields of a line split at runs of spaces and tabs.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> found;
    // Returns views into the caller's text, so that text must outlive the result.
    std::size_t index = 0;
    while (index < line.size()) {
        while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) ++index;
        const std::size_t start = index;
        while (index < line.size() && line[index] != ' ' && line[index] != '\t') ++index;
        // Blanks at the end of a line leave start equal to index; without this test an empty field
        // would be added, and statusOf counts fields.
        if (index > start) found.push_back(line.substr(start, index - start));
    }
    return found;
}

constexpr std::string_view sensorModule = "pam_tid.so";
constexpr std::string_view reattachModule = "pam_reattach.so";

}  // namespace

SudoTouchIDState SudoTouchIDState::current(const FileExists& fileExists, const Contents& contents) {
    SudoTouchIDState state;
    state.reattachInstalled =
        fileExists(reattachModulePaths[0]) || fileExists(reattachModulePaths[1]);
    // Both flags are set before the early return, so they hold even when the local file is
    // missing.
    state.templateExists = fileExists(templatePath);
    if (!fileExists(sudoLocalPath)) return state;
    // A file that exists but yields no text keeps the default status, missing, rather than
    // disabled.
    if (const auto text = contents(sudoLocalPath)) state.status = statusOf(*text);
    return state;
}

SudoTouchIDState SudoTouchIDState::current() {
    return current(pathExists, readUTF8);
}

bool SudoTouchIDState::pathExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> SudoTouchIDState::readUTF8(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::nullopt;  // a folder, or a read error part-way
    }
    // One invalid byte refuses the whole text, so statusOf is not run on half-readable content.
    if (file.bad() || !VarekAICore::isValidUTF8(text)) return std::nullopt;
    return text;
}

SudoTouchIDState::Status SudoTouchIDState::statusOf(std::string_view parsing) {
    bool sensor = false;
    bool reattach = false;
    for (const std::string_view line : nonEmptyTextLines(parsing)) {
        const std::string_view trimmed = trimmingHorizontalSpace(line);
        if (trimmed.starts_with('#')) continue;
        // A PAM line holds type, control and module: "auth sufficient pam_tid.so" gives words[0]
        // "auth" and words[2] "pam_tid.so".
        const auto words = fields(trimmed);
        if (words.size() < 3 || words[0] != "auth") continue;
        // Matching the end accepts a bare module name as well as a full path such as
        // "/opt/homebrew/lib/pam/pam_reattach.so".
        if (words[2].ends_with(sensorModule)) sensor = true;
        if (words[2].ends_with(reattachModule)) reattach = true;
    }
    // A reattach line without a sensor line still counts as disabled.
    return sensor ? Status::enabled(reattach) : Status::disabled();
}

std::string SudoTouchIDState::sudoLocalContents(const FileExists& moduleExists) const {
    std::string text =
        "# sudo_local: local config file which survives system update and is included for sudo\n"
        "# Touch ID for sudo (set up following Ombry's guide)\n";
    // The flag dates from when the state was read, so the paths are tested again; if neither
    // module exists now, no reattach line is written.
    if (reattachInstalled) {
        for (const char* module : reattachModulePaths)
            if (moduleExists(module)) {
                // PAM runs modules in file order and a sufficient module that succeeds can end the
                // stack, so this line has to precede the sensor line.
                text += std::string("auth       optional       ") + module + "\n";
                break;
            }
    }
    text += "auth       sufficient     pam_tid.so\n";
    return text;
}

std::string SudoTouchIDState::enableCommand(const FileExists& moduleExists) const {
    std::string quoted;
    // Within single quotes the shell takes everything literally except the quote itself, which
    // must close, be escaped and reopen: "Ombry's" becomes Ombry'\''s.
    for (const char c : sudoLocalContents(moduleExists)) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    // The '%s' format keeps percent signs and backslashes in the text literal. The write goes
    // through tee because a plain redirection would be opened by the user's own shell, without
    // sudo's rights.
    return "printf '%s' '" + quoted + "' | sudo tee " + sudoLocalPath + " >/dev/null";
}

}  // namespace OmbryLibrary
