// The rows of the theme import's colour table: foreground, background and cursor first, then
// the palette entries in ascending index order, each group of the palette under its header.
#pragma once

#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

#include "TermFrame/frame/TerminalThemeColors.h"

namespace Ombry {

struct TesseltColorRows {
    enum class Bucket { ansi, bright, indexed, gray };
    struct Section {
        Bucket bucket;
        friend bool operator==(const Section&, const Section&) = default;
    };
    enum class Named { foreground, background, cursor };
    struct NamedColor {
        Named name;
        TermEngine::RGB color;
        friend bool operator==(const NamedColor&, const NamedColor&) = default;
    };
    struct Indexed {
        std::uint8_t index;
        TermEngine::RGB color;
        friend bool operator==(const Indexed&, const Indexed&) = default;
    };
    using Row = std::variant<Section, NamedColor, Indexed>;

    static std::vector<Row> rows(const TermEngine::TerminalThemeColors& colors);
    // "ANSI" (0 to 7), "Bright ANSI" (8 to 15), "Indexed Colors" (16 to 231), "Grayscale".
    static Bucket bucketOf(std::uint8_t index);
    static const char* title(Bucket bucket);
    // The localised name of a colour row: "Foreground", ..., "Color <n>".
    static QString name(const Row& row);
    // "#RRGGBB" in upper case.
    static QString value(TermEngine::RGB color);
};

}  // namespace Ombry
