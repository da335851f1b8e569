// Shared pieces of the theme readers: a colour component in 0...1 as an 8-bit value, and the
// lower-cased extension of a file's name that each reader checks before reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "TermFrame/frame/FrameTypes.h"

namespace OmbryLibrary {

struct ThemeColorComponents {
    // component x 255 rounded half away from zero; none below 0, above 1 or not a number.
    static std::optional<std::uint8_t> byte(double component);
    static std::optional<TermEngine::RGB> rgb(double red, double green, double blue);
    // The extension without its dot, ASCII letters lower-cased ("" when none).
    static std::string lowercasedExtension(const std::filesystem::path& path);
};

}  // namespace OmbryLibrary
