// The check of names from hosts before they name local files, and their shown form.
#include "OmbryLibrary/files/SafeLocalName.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <optional>

#include "OmbryLibrary/sftp/SFTPWireTypes.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isNonAscii(std::optional<char32_t> scalar) {
    return scalar && *scalar >= 0x80;
}

bool has(char32_t scalar, UProperty property) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), property);
}

// A variation selector chooses how the scalar before it is drawn: an emoji or an ideograph.
// Anywhere else it draws nothing.
bool selectsAVariation(std::optional<char32_t> before) {
    return before && (has(*before, UCHAR_EMOJI) || has(*before, UCHAR_IDEOGRAPHIC));
}

// Blank glyphs that are neither spaces nor default-ignorable, and no property names: the
// blank Braille pattern.
constexpr char32_t brailleBlank = 0x2800;

// A scalar that does not show as itself where it stands: a control, a format character (an
// invisible or a direction control), any other default-ignorable code point (fillers, the
// grapheme joiner, variation selectors out of place, tags), a blank glyph, a line or paragraph
// separator, or a space that is not U+0020. A joiner between two non-ASCII scalars joins what it
// stands between and is kept; combining marks draw on what they follow and are kept.
bool disguises(char32_t scalar, std::optional<char32_t> before, std::optional<char32_t> after) {
    if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) return true;
    if (scalar == 0x200C || scalar == 0x200D) return !(isNonAscii(before) && isNonAscii(after));
    if (has(scalar, UCHAR_VARIATION_SELECTOR)) return !selectsAVariation(before);
    if (has(scalar, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || scalar == brailleBlank) return true;
    switch (u_charType(static_cast<UChar32>(scalar))) {
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        case U_SPACE_SEPARATOR:
            return scalar != U' ';
        default:
            return false;
    }
}

// Calls visit(scalar, disguising) for each scalar of the name; invalid bytes arrive as U+FFFD.
template <typename Visit>
void forEachShownScalar(std::string_view name, Visit visit) {
    std::size_t index = 0;
    std::optional<char32_t> before;
    std::optional<char32_t> current;
    if (index < name.size()) current = VarekAICore::decodeScalar(name, index);
    while (current) {
        std::optional<char32_t> after;
        if (index < name.size()) after = VarekAICore::decodeScalar(name, index);
        const bool trailingSpace = !after && *current == U' ';
        visit(*current, trailingSpace || disguises(*current, before, after));
        before = current;
        current = after;
    }
}

}  // namespace

bool isSafeLocalName(std::string_view name) {
    if (!SFTP::isSafeEntryName(name) || !VarekAICore::isValidUTF8(name)) return false;
    bool safe = true;
    // The listing decodes bytes that are not UTF-8 as U+FFFD: such a name is not the host's.
    forEachShownScalar(name, [&](char32_t scalar, bool disguising) {
        if (disguising || scalar == replacementCharacter) safe = false;
    });
    return safe;
}

std::string displayedName(std::string_view name) {
    std::string shown;
    forEachShownScalar(name, [&](char32_t scalar, bool disguising) {
        if (disguising)
            shown += fmt::format("\u27E6U+{:X}\u27E7", static_cast<std::uint32_t>(scalar));
        else
            VarekAICore::appendScalar(shown, scalar);
    });
    return shown;
}

}  // namespace OmbryLibrary
