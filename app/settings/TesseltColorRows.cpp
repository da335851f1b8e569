// The colour table's rows, their names and their values.
#include "app/settings/TesseltColorRows.h"

#include <QCoreApplication>
#include <QLocale>
#include <optional>

namespace Ombry {

// Colours the theme leaves unset get no row, so a theme without any colour gives an empty vector,
// which the import reports as a failure. A palette with 1, 9 and 10 gives the ANSI header, 1, the
// Bright ANSI header, 9 and 10.
std::vector<TesseltColorRows::Row> TesseltColorRows::rows(
    const TermEngine::TerminalThemeColors& colors) {
    std::vector<Row> rows;
    if (colors.foreground) rows.emplace_back(NamedColor{Named::foreground, *colors.foreground});
    if (colors.background) rows.emplace_back(NamedColor{Named::background, *colors.background});
    if (colors.cursor) rows.emplace_back(NamedColor{Named::cursor, *colors.cursor});
    // Starts empty, so the first palette entry opens a header whatever its group.
    std::optional<Bucket> current;
    // The map is ordered by index already.
    for (const auto& [index, color] : colors.palette) {
        const Bucket bucket = bucketOf(index);
        if (bucket != current) {
            rows.emplace_back(Section{bucket});
            current = bucket;
        }
        rows.emplace_back(Indexed{index, color});
    }
    return rows;
}

// Each bound is the first index of the next group: 7 is ansi, 8 bright, 16 indexed, 231 still
// indexed, and 232 to 255 gray.
TesseltColorRows::Bucket TesseltColorRows::bucketOf(std::uint8_t index) {
    if (index < 8) return Bucket::ansi;
    if (index < 16) return Bucket::bright;
    if (index < 232) return Bucket::indexed;
    return Bucket::gray;
}

// Gives the English source text; name() translates it.
const char* TesseltColorRows::title(Bucket bucket) {
    switch (bucket) {
        case Bucket::ansi:
            return "ANSI";
        case Bucket::bright:
            return "Bright ANSI";
        case Bucket::indexed:
            return "Indexed Colors";
        case Bucket::gray:
            return "Grayscale";
    }
    return "";
}

QString TesseltColorRows::name(const Row& row) {
    const auto text = [](const char* english) {
        return QCoreApplication::translate("TesseltTheme", english);
    };
    if (const auto* section = std::get_if<Section>(&row)) return text(title(section->bucket));
    if (const auto* indexed = std::get_if<Indexed>(&row))
        return text("Color %1").arg(QLocale().toString(int{indexed->index}));
    // Section and Indexed have returned above, so std::get cannot throw for them here.
    switch (std::get<NamedColor>(row).name) {
        case Named::foreground:
            return text("Foreground");
        case Named::background:
            return text("Background");
        case Named::cursor:
            return text("Cursor");
    }
    return {};
}

QString TesseltColorRows::value(TermEngine::RGB color) {
    // Each channel is padded to two hex digits: 10, 0, 255 becomes #0a00ff, then #0A00FF.
    return QStringLiteral("#%1%2%3")
        .arg(color.r, 2, 16, QLatin1Char('0'))
        .arg(color.g, 2, 16, QLatin1Char('0'))
        .arg(color.b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace Ombry
