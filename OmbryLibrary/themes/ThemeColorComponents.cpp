// Colour components to bytes, and file name extensions.
#include "OmbryLibrary/themes/ThemeColorComponents.h"

#include <cmath>

namespace OmbryLibrary {

// Turns colour fractions into 8-bit values and takes extensions from file names; rgb is built on
// byte, so one component out of range voids the whole colour.
std::optional<std::uint8_t> ThemeColorComponents::byte(double component) {
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(component >= 0.0 && component <= 1.0)) return std::nullopt;
    // 0.5 gives 127.5 and so 128; 1.0 gives 255, so the cast stays in range.
    return static_cast<std::uint8_t>(std::round(component * 255.0));
}

std::optional<TermEngine::RGB> ThemeColorComponents::rgb(double red, double green, double blue) {
    const auto r = byte(red);
    const auto g = byte(green);
    const auto b = byte(blue);
    if (!r || !g || !b) return std::nullopt;
    return TermEngine::RGB{*r, *g, *b};
}

std::string ThemeColorComponents::lowercasedExtension(const std::filesystem::path& path) {
    // For a name such as ".yaml" the library reports no extension, so the result is empty.
    std::string extension = path.extension().string();
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

}  // namespace OmbryLibrary
