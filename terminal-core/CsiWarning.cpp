/*
 * Renders a warning on demand: the fixed text, then one value chosen by `follows`, both appended
 * to the caller's string.
 */
#include "CsiWarning.h"

#include <charconv>

namespace zaririrovi {

namespace {

void appendDecimal(std::string& out, std::uint32_t value) {
    // A 32-bit value has at most 10 digits, so to_chars can't run out of room.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

void CsiWarning::appendMessage(std::string& out, const CsiSequence& csi) const {
    out += text;
    switch (follows) {
        case Follows::sequence:
            formatCsi(out, csi);
            break;
        case Follows::intermediates:
            out += csi.intermediateBytes();
            break;
        case Follows::number:
            appendDecimal(out, number);
            break;
        case Follows::tabClearMode:
            // Only 0 and 3 have names; 5 gives "@fromBackingInt(5)".
            if (number == 0) {
                out += ".current";
            } else if (number == 3) {
                out += ".all";
            } else {
                out += "@fromBackingInt(";
                appendDecimal(out, number);
                out += ')';
            }
            break;
    }
}

}  // namespace zaririrovi
