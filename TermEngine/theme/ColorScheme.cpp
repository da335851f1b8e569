// Dark or light from a background colour, and the report that says which.
#include "TermEngine/theme/ColorScheme.h"

namespace TermEngine {

ColorScheme colorSchemeOf(RGB background) {
    // Rec. 709 weights scaled by 10,000: luma below half of 255 is dark.
    const unsigned luma = 2126u * background.r + 7152u * background.g + 722u * background.b;
    return luma * 2 < 255u * 10000u ? ColorScheme::dark : ColorScheme::light;
}

std::string_view colorSchemeReport(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? "\x1b[?997;1n" : "\x1b[?997;2n";
}

}  // namespace TermEngine
