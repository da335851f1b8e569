// Links under a cell: explicit hyperlinks from the core and URLs detected in the row's text.
#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/links/LinkDetector.h"
#include "TermEngine/links/ViewRowText.h"
#include "TermText/text/Utf8Replacing.h"

namespace TermEngine {

// Finds the link covering one cell of a viewport row. A URI set explicitly on the cell wins, and
// its extent comes from comparing neighbouring cells; a cell with no URI or an empty one falls
// through to detection over the row's text. Both routes run under a single hold of the engine
// lock, which hyperlinkURI and detectedLink rely on without taking it themselves.
std::optional<TerminalLink> TerminalEngine::link(std::int64_t column, std::int64_t viewRow) {
    if (column < 0 || viewRow < 0) return std::nullopt;
    return locked([&]() -> std::optional<TerminalLink> {
        const std::int64_t columns = core_.columnCount();
        if (column >= columns) return std::nullopt;
        const std::optional<std::string> uri = hyperlinkURI(column, viewRow);
        if (!uri || uri->empty()) return detectedLink(column, viewRow, columns);
        // Both ends are inclusive and stay within this row. With one URI on columns 4 to 9, a
        // query at 6 walks to start 4 and end 9; touching links with equal URIs come out as one.
        std::int64_t start = column;
        while (start > 0 && hyperlinkURI(start - 1, viewRow) == uri) --start;
        std::int64_t end = column;
        while (end + 1 < columns && hyperlinkURI(end + 1, viewRow) == uri) ++end;
        return TerminalLink{*uri, viewRow, start, end, true};
    });
}

std::optional<std::string> TerminalEngine::hyperlinkURI(std::int64_t column, std::int64_t viewRow) {
    const std::optional<TesseltGridRef> ref = folds_.gridRef(column, viewRow);
    if (!ref) return std::nullopt;
    // The first call passes no buffer just to learn the size, so out-of-space is the expected
    // answer here and any other status means there is no URI to read.
    std::size_t needed = 0;
    if (tesselt_grid_ref_hyperlink_uri(&*ref, nullptr, 0, &needed) != TESSELT_OUT_OF_SPACE ||
        needed == 0) {
        return std::nullopt;
    }
    std::string bytes(needed, '\0');
    std::size_t length = 0;
    if (tesselt_grid_ref_hyperlink_uri(&*ref, reinterpret_cast<std::uint8_t*>(bytes.data()),
                                       bytes.size(), &length) != TESSELT_SUCCESS ||
        length > bytes.size()) {
        return std::nullopt;
    }
    return decodeUtf8Replacing(reinterpret_cast<const std::uint8_t*>(bytes.data()), length);
}

std::optional<TerminalLink> TerminalEngine::detectedLink(std::int64_t column, std::int64_t viewRow,
                                                         std::int64_t columns) {
    return LinkDetector::linkAt(rowTextAndColumns(folds_, viewRow, columns), column, viewRow);
}

}  // namespace TermEngine
