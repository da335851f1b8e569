// Rewriting the presets line of highlights.toml in place, so comments and every other line stay.
#include <vector>

#include "OmbryLibrary/config/HighlightConfiguration.h"
#include "OmbryLibrary/config/HighlightRulesError.h"

namespace OmbryLibrary {

namespace {

std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Without this return, substr() would throw for a text of blanks only.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// After the seven letters of the key only blanks may come before "=", so "presets = [" counts
// while "presetsExtra = 1" and "# presets = []" do not.
bool isPresetsLine(std::string_view line) {
    const std::string_view trimmed = trimmedBlanks(line);
    if (!trimmed.starts_with("presets")) return false;
    return trimmedBlanks(trimmed.substr(7)).starts_with("=");
}

bool isTableLine(std::string_view line) {
    return trimmedBlanks(line).starts_with("[");
}

[[noreturn]] void cannotEdit() {
    throw HighlightRulesError::invalid(
        "presets is written in a form the menu cannot edit; edit the file directly");
}

}  // namespace

// Edits the text line by line, then parses the result and compares it with the original, so an
// edit that changed anything else it compares is refused rather than returned.
std::string HighlightConfiguration::replacingPresets(const std::vector<HighlightPreset>& wanted,
                                                     std::string_view text) {
    std::string newLine = "presets = [";
    // Two presets give presets = ["logs", "network"], and none gives presets = [].
    for (std::size_t i = 0; i < wanted.size(); ++i)
        newLine += (i ? ", \"" : "\"") + std::string(HighlightPresets::rawValue(wanted[i])) + "\"";
    newLine += "]";

    std::vector<std::string> lines;
    // A final newline yields a last empty line, so joining the lines with newlines restores the
    // text exactly.
    for (std::size_t start = 0;;) {
        const auto end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::vector<std::size_t> presetLines;
    std::optional<std::size_t> firstTable;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isPresetsLine(lines[i])) presetLines.push_back(i);
        if (!firstTable && isTableLine(lines[i])) firstTable = i;
    }

    // Parsed outside the try block, so an error in the given text reaches the caller with its own
    // message.
    const HighlightConfiguration original = parse(text);

    if (presetLines.size() > 1) cannotEdit();
    if (presetLines.size() == 1) {
        const std::size_t at = presetLines.front();
        const std::string& line = lines[at];
        const auto bracket = line.find(']');
        // In TOML a key below a table header belongs to that table, so it is not the top-level
        // presets. An array that closes on a later line is refused too.
        if ((firstTable && at > *firstTable) || bracket == std::string::npos) cannotEdit();
        const auto comment = line.find('#', bracket + 1);
        // Must run before the assignment below, because line refers to the very string that is
        // overwritten.
        if (comment != std::string::npos) newLine += "  " + line.substr(comment);
        lines[at] = newLine;
    } else if (firstTable) {
        // The key has to stand above the first header to stay at the top level.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*firstTable), newLine);
    } else {
        lines.push_back(newLine);
    }

    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) result += (i ? "\n" : "") + lines[i];
    try {
        const HighlightConfiguration rewritten = parse(result);
        // cannotEdit() throws the type caught below, which simply throws the same message again.
        if (rewritten.presets != wanted || rewritten.rules != original.rules ||
            rewritten.applyInAlternateScreen != original.applyInAlternateScreen)
            cannotEdit();
    } catch (const HighlightRulesError&) {
        cannotEdit();
    }
    return result;
}

}  // namespace OmbryLibrary
