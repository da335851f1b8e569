// The rule of characters that do not show as themselves, and their escaped form.
#include "OmbryLibrary/safety/DisguisingCharacters.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// The blank Braille pattern: a blank glyph that is neither a space nor default-ignorable, and
// that no Unicode property names.
constexpr char32_t brailleBlankScalar = 0x2800;

bool hasScalarProperty(char32_t scalar, UProperty property) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), property);
}

bool isNonAsciiScalar(std::optional<char32_t> scalar) {
    return scalar && *scalar >= 0x80;
}

// A variation selector chooses how the scalar before it is drawn: an emoji or an ideograph.
// Anywhere else it draws nothing.
bool selectsAVariation(std::optional<char32_t> before) {
    return before && (hasScalarProperty(*before, UCHAR_EMOJI) ||
                      hasScalarProperty(*before, UCHAR_IDEOGRAPHIC));
}

// The order of the tests matters. Joiners and variation selectors are themselves
// default-ignorable, so their exceptions must be decided before that property is tested, or joined
// emoji would be marked. TAB and line breaks count as disguising too.
bool disguises(char32_t scalar, std::optional<char32_t> before, std::optional<char32_t> after) {
    if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) return true;
    // Joiners shape some scripts and build emoji sequences, so they pass between two non-ASCII
    // scalars. Between "a" and "b", or at either end of the text, they are marked.
    if (scalar == 0x200C || scalar == 0x200D)
        return !(isNonAsciiScalar(before) && isNonAsciiScalar(after));
    // U+FE0F passes after the heart U+2764 but is marked after "a" or at the start.
    if (hasScalarProperty(scalar, UCHAR_VARIATION_SELECTOR)) return !selectsAVariation(before);
    if (hasScalarProperty(scalar, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
        scalar == brailleBlankScalar)
        return true;
    switch (u_charType(static_cast<UChar32>(scalar))) {
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
            return true;
        case U_SPACE_SEPARATOR:
            // Other spaces look like the ordinary one: U+00A0 is marked, U+0020 is not.
            return scalar != U' ';
        default:
            return false;
    }
}

}  // namespace

// Decodes one scalar ahead, so each visit knows both neighbours while each scalar is decoded once.
// At the ends of the text the missing neighbour is absent, and empty text gives no visits.
void forEachShownScalar(std::string_view text,
                        const std::function<void(char32_t scalar, bool disguising)>& visit) {
    std::size_t index = 0;
    std::optional<char32_t> before;
    std::optional<char32_t> current;
    if (index < text.size()) current = VarekAICore::decodeScalar(text, index);
    while (current) {
        std::optional<char32_t> after;
        if (index < text.size()) after = VarekAICore::decodeScalar(text, index);
        visit(*current, disguises(*current, before, after));
        before = current;
        current = after;
    }
}

// Empty text counts as showing as itself.
bool showsAsItself(std::string_view text) {
    bool shows = true;
    forEachShownScalar(text, [&](char32_t, bool disguising) {
        if (disguising) shows = false;
    });
    return shows;
}

std::string escapedScalar(char32_t scalar) {
    // The number is not padded: U+200B gives "U+200B" between the brackets, and a TAB gives "U+9".
    return fmt::format("\u27E6U+{:X}\u27E7", static_cast<std::uint32_t>(scalar));
}

// Neighbours are taken from the original text, so an escape already written does not affect the
// next scalar.
std::string escapedDisguises(std::string_view text) {
    std::string shown;
    forEachShownScalar(text, [&](char32_t scalar, bool disguising) {
        if (disguising)
            shown += escapedScalar(scalar);
        else
            VarekAICore::appendScalar(shown, scalar);
    });
    return shown;
}

std::optional<std::string> disguisedNameProblem(std::string_view name, std::string_view field) {
    if (showsAsItself(name)) return std::nullopt;
    std::string sentence = field.empty() ? std::string() : std::string(field) + " ";
    // The name is quoted in escaped form, since the raw name would hide the very characters the
    // message is about.
    sentence += "\u201C" + escapedDisguises(name) +
                "\u201D holds characters that do not show as themselves (marked \u27E6U+\u2026\u27E7 "
                "here). Remove them.";
    return sentence;
}

}  // namespace OmbryLibrary
