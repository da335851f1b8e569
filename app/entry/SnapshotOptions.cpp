// Reading the snapshot mode's options, with their fall-backs.
#include "app/entry/SnapshotOptions.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace Ombry {
namespace {

using Arguments = std::vector<std::string>;

// Only a whole argument equal to the option matches, so a form such as "--cols=80" is not
// recognised.
bool has(const Arguments& arguments, std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

std::optional<std::string> valueOf(const Arguments& arguments, std::string_view option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    // The first test guards the second: an end iterator must not be incremented. An option in the
    // last place has no word after it to return.
    if (found == arguments.end() || found + 1 == arguments.end()) return std::nullopt;
    return *(found + 1);
}

std::vector<std::string> commaPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The bound includes the size itself, so the search ends cleanly after a final comma as well.
    // For "a,,b" the pieces are cut at 0 to 1 and 3 to 4; the empty stretch at 2 fails the test
    // below and is dropped.
    while (start <= text.size()) {
        // Without another comma find gives npos, which is larger than any size, so the minimum
        // makes the end of the text close the last piece.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

template <typename Integer>
std::optional<Integer> parsed(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to fill the whole text: "80x" stops at the x and gives none, as do a leading
    // space, a plus sign and a value too large for the type.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

template <std::size_t count>
std::optional<std::array<std::int64_t, count>> integers(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::vector<std::int64_t> numbers;
    for (const auto& piece : commaPieces(*value))
        if (const auto number = parsed<std::int64_t>(piece)) numbers.push_back(*number);
    // Pieces that are not integers were left out above, so only the parsed ones count: "1,2,x,3,4"
    // gives four numbers, "1,2,3" none.
    if (numbers.size() != count) return std::nullopt;
    std::array<std::int64_t, count> result{};
    std::copy(numbers.begin(), numbers.end(), result.begin());
    return result;
}

std::uint16_t cellCount(const Arguments& arguments, std::string_view option,
                        std::uint16_t fallback) {
    const auto value = valueOf(arguments, option);
    if (!value) return fallback;
    // A malformed or oversized count is not reported: "70000" exceeds 16 bits and gives the
    // fallback, just like a missing option.
    return parsed<std::uint16_t>(*value).value_or(fallback);
}

}  // namespace

std::optional<SnapshotOptions> SnapshotOptions::parse(const Arguments& arguments) {
    const auto output = valueOf(arguments, "--snapshot");
    if (!output) return std::nullopt;
    SnapshotOptions options;
    options.output = *output;
    options.columns = cellCount(arguments, "--cols", defaultColumns);
    options.rows = cellCount(arguments, "--rows", defaultRows);
    if (const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
        dashes != arguments.end()) {
        // The default command goes as soon as "--" is present, so "--" without words after it
        // leaves an empty command.
        options.command.clear();
        for (auto word = dashes + 1; word != arguments.end(); ++word) {
            // The words are joined by single spaces without quoting, so "-- ls -l" becomes "ls
            // -l".
            if (word != dashes + 1) options.command += ' ';
            options.command += *word;
        }
    }
    options.bidi = !has(arguments, "--no-bidi");
    options.select = integers<4>(valueOf(arguments, "--select"));
    options.foldAll = has(arguments, "--fold-all");
    options.hover = integers<2>(valueOf(arguments, "--hover"));
    options.screenshotMode = has(arguments, "--screenshot-mode");
    options.redactAll = has(arguments, "--redact-all");
    if (const auto words = valueOf(arguments, "--redact-words"))
        options.redactWords = commaPieces(*words);
    options.hideMatching = valueOf(arguments, "--hide-matching");
    if (const auto names = valueOf(arguments, "--style")) {
        // Names are applied from left to right: the last background named wins, and a name that is
        // neither frame, shadow nor a background is ignored.
        for (const auto& name : commaPieces(*names)) {
            if (name == "frame") {
                options.style.frame = true;
            } else if (name == "shadow") {
                options.style.shadow = true;
            } else if (const auto background = ScreenshotStyle::backgroundNamed(name)) {
                options.style.background = *background;
            }
        }
    }
    options.textPath = valueOf(arguments, "--text");
    return options;
}

}  // namespace Ombry
