// The Warp theme's line reader: lines, indentation, the nesting stack and stored colour entries.
#include "OmbryLibrary/themes/WarpThemePreview.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"
#include "OmbryLibrary/themes/ThemeColorComponents.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// Bytes become colours in three stages: the constructor checks size and encoding, readEntries
// walks the lines and stores the raw text of each colour entry by name, and color turns that text
// into RGB. Entries carries the stored text and the skipped count between the last two. Its values
// are views into the caller's bytes, so they are used only while the constructor runs. Misplaced
// markers, tab indentation and duplicate colour entries throw, while an unusable colour value only
// raises the count. The order of these names is the palette order, black being 0 and white 7.
constexpr std::array<std::string_view, 8> colorNames{"black", "red",     "green", "yellow",
                                                     "blue",  "magenta", "cyan",  "white"};
constexpr std::size_t hexColorBytes = 7;  // "#" and six digits

// White space within a line: tab and the space separators (the line breaks are gone by then).
bool isSpaceWithinLine(char32_t scalar) {
    return u_isUWhiteSpace(static_cast<UChar32>(scalar));
}

std::string_view withoutLeadingSpace(std::string_view text) {
    std::size_t index = 0;
    // Decoding advances a copy, so index still points at the first scalar that is not white space
    // when the loop stops.
    while (index < text.size()) {
        std::size_t next = index;
        if (!isSpaceWithinLine(VarekAICore::decodeScalar(text, next))) break;
        index = next;
    }
    return text.substr(index);
}

std::string_view withoutTrailingSpace(std::string_view text) {
    // end moves behind each scalar that is not white space, so one forward pass is enough and
    // UTF-8 need not be decoded backwards: "normal  " ends at 6.
    std::size_t end = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        if (!isSpaceWithinLine(VarekAICore::decodeScalar(text, index))) end = index;
    }
    return text.substr(0, end);
}

// The length of a line break starting at index (0 when none): LF, VT, FF, CR, CR LF, NEL, LS, PS.
std::size_t lineBreakAt(std::string_view text, std::size_t index) {
    const char c = text[index];
    if (c == '\r') return index + 1 < text.size() && text[index + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    const std::string_view rest = text.substr(index);
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size();) {
        if (const std::size_t length = lineBreakAt(text, index)) {
            if (index > start) lines.push_back(text.substr(start, index - start));
            index += length;
            start = index;
        } else {
            // Single-byte steps are enough: the text is valid UTF-8 by now, so a continuation byte
            // never matches the first byte of a line break.
            ++index;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::optional<std::uint8_t> hexByte(char high, char low) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int h = digit(high);
    const int l = digit(low);
    if (h < 0 || l < 0) return std::nullopt;
    // 'f' and '0' give 15 * 16 + 0 = 240.
    return static_cast<std::uint8_t>(h * 16 + l);
}

// A key line that deeper lines may belong to. Indents grow strictly from the bottom of the stack
// to its top, because readEntries pops each level at or beyond a new line's indent before it
// pushes.
struct Nesting {
    std::size_t indent;
    std::string_view key;
    // False when the key has a value on its own line; colours below such a key are not taken.
    bool opensMapping;
};

// What the lines hold: the stored entries by name and the skipped count so far.
struct Entries {
    // The transparent comparison lets color look up a string_view without building a string.
    std::map<std::string, std::string_view, std::less<>> stored;
    std::int64_t skipped = 0;

    void store(std::string name, std::string_view value) {
        // emplace leaves an existing entry alone and reports false, so a second entry is refused
        // whatever its value, instead of being dropped unnoticed.
        if (!stored.emplace(std::move(name), value).second)
            throw WarpThemePreview::Failure(WarpThemePreview::FailureCase::duplicateColor);
    }
    // The colour of a stored entry; a stored entry without one is skipped.
    std::optional<TermEngine::RGB> color(std::string_view name) {
        const auto found = stored.find(name);
        if (found == stored.end()) return std::nullopt;
        const auto color = WarpThemePreview::color(found->second);
        if (!color) ++skipped;
        return color;
    }
};

// Keeps the enclosing keys of the current line on a stack. For a "red" line indented by four, with
// "terminal_colors" at 0 and "normal" at 2 above it, the value is stored as "normal.red".
Entries readEntries(std::string_view text) {
    using Failure = WarpThemePreview::Failure;
    using Case = WarpThemePreview::FailureCase;
    Entries entries;
    std::vector<Nesting> stack;
    bool contentStarted = false;
    bool documentEnded = false;
    for (const std::string_view line : nonEmptyLines(text)) {
        // A line of spaces alone gives npos; the minimum turns that into the line's length, so
        // rest is empty and the line is passed over.
        const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        const std::string_view rest = line.substr(indent);
        if (rest.empty() || rest.front() == '#') continue;
        // Blank and comment lines may follow "..." because they were passed over above; a second
        // "..." may not.
        if (documentEnded) throw Failure(Case::invalidDocument);
        // Only spaces count as indentation, so a tab after them would leave the depth undefined. A
        // line holding nothing but tabs is refused too.
        if (rest.front() == '\t') throw Failure(Case::invalidDocument);
        if (indent == 0 && rest == "---") {
            // Both "---" itself and each ordinary line set the flag, so the marker can open the
            // one document but not begin a second.
            if (contentStarted) throw Failure(Case::invalidDocument);
            contentStarted = true;
            continue;
        }
        if (indent == 0 && rest == "...") {
            documentEnded = true;
            continue;
        }
        while (!stack.empty() && stack.back().indent >= indent) stack.pop_back();

        contentStarted = true;
        const std::size_t colon = rest.find(':');
        // Such a line adds no level, yet the pop above has already closed the levels at or beyond
        // its indent.
        if (colon == std::string_view::npos) continue;
        const std::string_view after = rest.substr(colon + 1);
        // The first colon counts only when white space or the line's end follows. No later colon
        // is tried, so "a:b: c" is passed over whole.
        if (!after.empty()) {
            std::size_t index = 0;
            if (!isSpaceWithinLine(VarekAICore::decodeScalar(after, index))) continue;
        }
        const std::string_view key =
            withoutTrailingSpace(withoutLeadingSpace(rest.substr(0, colon)));
        const std::string_view value = withoutLeadingSpace(after);

        if (indent > 0) {
            // Exactly two enclosing keys are required: a colour name directly under
            // "terminal_colors", or one level deeper than "normal", is neither stored nor counted.
            const bool underPalette = stack.size() == 2 && stack[0].key == "terminal_colors" &&
                                      (stack[1].key == "normal" || stack[1].key == "bright") &&
                                      stack[0].opensMapping && stack[1].opensMapping;
            if (underPalette &&
                std::find(colorNames.begin(), colorNames.end(), key) != colorNames.end())
                entries.store(std::string(stack[1].key) + "." + std::string(key), value);
        } else if (key == "foreground" || key == "background" || key == "cursor" ||
                   key == "accent") {
            // Reached only at indent 0, so a nested key of the same name is not taken for the
            // theme's own colour.
            entries.store(std::string(key), value);
        } else if (key == "background_image") {
            ++entries.skipped;
        }
        // Keys with a value are pushed as well, so that deeper lines below them are not credited
        // to the level above. A value starting with '#' is a comment here, as in "normal: # dark",
        // and leaves the key open for a mapping.
        stack.push_back({indent, key, value.empty() || value.front() == '#'});
    }
    return entries;
}

}  // namespace

WarpThemePreview WarpThemePreview::fromFile(const std::filesystem::path& path) {
    const std::string extension = ThemeColorComponents::lowercasedExtension(path);
    if (extension != "yaml" && extension != "yml") throw Failure(FailureCase::wrongFileType);
    // The temporary bytes live until the constructor has returned, which is long enough because
    // its views into them end there.
    return WarpThemePreview(TesseltConfigurationPreview::readSource(path));
}

WarpThemePreview::WarpThemePreview(std::span<const std::uint8_t> data) {
    // Checked again because bytes passed in directly have not been through readSource.
    if (data.size() > TesseltConfigurationPreview::maximumSourceBytes)
        throw Failure(FailureCase::tooLarge);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // This must precede readEntries, whose line search relies on valid UTF-8. NUL is valid UTF-8
    // and so needs its own test.
    if (!VarekAICore::isValidUTF8(text) || text.find('\0') != std::string_view::npos)
        throw Failure(FailureCase::invalidDocument);

    Entries entries = readEntries(text);
    colors.foreground = entries.color("foreground");
    colors.background = entries.color("background");
    // "accent" stands in for the cursor only when there is no "cursor" entry at all.
    colors.cursor = entries.color(entries.stored.contains("cursor") ? "cursor" : "accent");
    for (std::size_t i = 0; i < colorNames.size(); ++i) {
        if (const auto color = entries.color("normal." + std::string(colorNames[i])))
            colors.palette[static_cast<std::uint8_t>(i)] = *color;
        // The bright colours fill the upper half: "bright.red" has i = 1 and lands at 1 + 8 = 9.
        if (const auto color = entries.color("bright." + std::string(colorNames[i])))
            colors.palette[static_cast<std::uint8_t>(i + colorNames.size())] = *color;
    }
    // Copied last, since each lookup above may have raised the count.
    skipped = entries.skipped;
}

std::optional<TermEngine::RGB> WarpThemePreview::color(std::string_view value) {
    if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::nullopt;
    // The search starts behind the opening quote and takes the next quote of the same kind;
    // escapes are not interpreted. For a quoted "#ff8000" close is 8 and the content is 7 bytes.
    const std::size_t close = value.find(value.front(), 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view content = value.substr(1, close - 1);
    const std::string_view after = value.substr(close + 1);
    if (!after.empty()) {
        std::size_t index = 0;
        // A comment must be set off by white space: one that touches the closing quote makes the
        // value unusable.
        if (!isSpaceWithinLine(VarekAICore::decodeScalar(after, index))) return std::nullopt;
        const std::string_view comment = withoutLeadingSpace(after);
        if (!comment.empty() && comment.front() != '#') return std::nullopt;
    }
    // The exact size is what makes the fixed indexes 1 to 6 below valid.
    if (content.size() != hexColorBytes || content.front() != '#') return std::nullopt;
    const auto red = hexByte(content[1], content[2]);
    const auto green = hexByte(content[3], content[4]);
    const auto blue = hexByte(content[5], content[6]);
    if (!red || !green || !blue) return std::nullopt;
    return TermEngine::RGB{*red, *green, *blue};
}

}  // namespace OmbryLibrary
