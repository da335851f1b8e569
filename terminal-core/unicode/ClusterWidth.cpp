/*
 * Measures the first grapheme cluster by walking codepoints until graphemeBreak reports a
 * boundary, carrying the break state and the previous property. The width starts as the first
 * codepoint's own and is adjusted by those that join.
 */
#include "unicode/ClusterWidth.h"

#include "unicode/CodepointProperty.h"
#include "unicode/GraphemeBreakState.h"

namespace zaririrovi {

namespace {

constexpr uint32_t kLastCodepoint = 0x10FFFF;

bool isEmojiModifier(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

}  // namespace

ClusterWidth firstClusterWidth(const uint32_t* codepoints, size_t count) noexcept {
    if (codepoints == nullptr || count == 0) return {};
    // The table lookup keeps only 21 bits, so a larger value would alias another codepoint;
    // 0x200041 would read as 0x41.
    if (codepoints[0] > kLastCodepoint) return {1, 1};
    CodepointProperty previous = codepointProperty(codepoints[0]);
    ClusterWidth result{1, static_cast<uint8_t>(previous.width())};
    GraphemeBreakState state = GraphemeBreakState::none;
    for (size_t i = 1; i < count; ++i) {
        const uint32_t cp = codepoints[i];
        if (cp > kLastCodepoint) break;
        const CodepointProperty property = codepointProperty(cp);
        const GraphemeBreakResult step =
            graphemeBreak(state, previous.breakClass(), property.breakClass());
        if (step.boundary) break;
        ++result.codepoints;
        // An ignored selector is still counted, but previous and state stay as they were before
        // it.
        if (cp == kTextPresentationSelector || cp == kEmojiPresentationSelector) {
            // A selector only counts after a base that takes one; otherwise it is passed over.
            if (!previous.emojiVariationBase()) continue;
            result.width = cp == kEmojiPresentationSelector ? 2 : 1;
        } else if (property.width() != 0 &&
                   property.breakClass() != GraphemeBreakClass::prepend && !isEmojiModifier(cp)) {
            // Widths are not summed: two joined narrow codepoints give 2, and a third leaves it at
            // 2.
            result.width = 2;
        }
        previous = property;
        state = step.next;
    }
    return result;
}

}  // namespace zaririrovi
