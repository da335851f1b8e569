// The abbreviation expander's state machine.
#include "OmbryLibrary/library/AbbreviationExpander.h"

#include "OmbryLibrary/library/CommandStore.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

bool isLineBreak(char32_t c) {
    // The last three lie outside the ASCII range; 0x2028 and 0x2029 are not control characters
    // either, so isControl() alone would let them through.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool AbbreviationExpander::isSingleLine(std::string_view text) {
    bool single = true;
    VarekAICore::forEachScalar(text, [&](char32_t c) {
        if (isLineBreak(c) || (isControl(c) && c != U'\t')) single = false;
    });
    return single;
}

AbbreviationExpander::Lookup AbbreviationExpander::storeLookup(const CommandStore& store) {
    // The store is captured by reference and must outlive the returned lookup.
    return [&store](std::string_view word) -> std::optional<std::string> {
        const auto command = store.command(word);
        if (!command) return std::nullopt;
        return CommandTemplate::fill(command->commandTemplate, {}, false);
    };
}

std::optional<AbbreviationExpander::Expansion> AbbreviationExpander::handle(
    const Input& input, const Lookup& lookup, const PastePath& pastePath) {
    switch (input.kind) {
        case Input::Kind::promptReady:
            buffer_.clear();
            // No other input turns tracking on, so text typed before the first prompt is ignored.
            tracking_ = true;
            return std::nullopt;
        case Input::Kind::backspace:
            if (tracking_ && !buffer_.empty()) {
                const auto boundaries = VarekAICore::graphemeBoundaries(buffer_);
                // The boundaries include both ends, so the last but one is where the final
                // character starts: "gé" has 0, 1 and 3 and shrinks to 1 byte. An empty buffer has
                // no such entry, hence the check above.
                buffer_.resize(boundaries[boundaries.size() - 2]);
            }
            return std::nullopt;
        case Input::Kind::other:
            tracking_ = false;
            return std::nullopt;
        case Input::Kind::text:
            break;
    }
    if (!tracking_) return std::nullopt;
    const std::string& typed = input.characters;
    // A space typed first on the line is itself added to the buffer, which then rules out any
    // expansion on that line.
    if (typed == " " && !buffer_.empty() && buffer_.find(' ') == std::string::npos) {
        if (const auto expansion = lookup(buffer_)) {
            std::string insert = *expansion + " ";
            if (isSingleLine(insert) && pastePath(insert)) {
                // Counted before the space is added, because the pane swallows that space: for
                // "gs" the count is 2.
                const auto erase = static_cast<std::int64_t>(VarekAICore::graphemeCount(buffer_));
                buffer_ += ' ';
                tracking_ = false;
                return Expansion{erase, std::move(insert)};
            }
        }
    }
    // A miss ends here too. The buffer now holds the space, so the lookup is not repeated for this
    // line.
    buffer_ += typed;
    if (typed.find_first_of("\r\n") != std::string::npos) tracking_ = false;
    return std::nullopt;
}

}  // namespace OmbryLibrary
