// Inline text layout with the core's grapheme clusters and widths.
#include "TermText/inline/TerminalInlineText.h"

#include <algorithm>

#include "TermText/text/Utf8Encoding.h"
#include "TermText/text/Utf8Replacing.h"
#include "zaririrovi.h"

namespace TermEngine::TerminalInlineText {
namespace {

// The scalars of valid UTF-8 text (invalid input was replaced before).
std::vector<std::uint32_t> scalars(const std::string& text) {
    // Reads continuation bytes without checking bounds, which holds only because clusters() passes
    // the output of decodeUtf8Replacing. E4 B8 AD starts as 4, becomes 0x138, then 0x4E2D.
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}


// Covers C0 and C1 controls, DEL, the line and paragraph separators and the directional marks,
// embeddings and isolates. U+200D is not among them, so joined emoji can still be laid out.
bool stopsLayout(std::uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::vector<Cluster> clusters(std::string_view text, std::int64_t maxColumns) {
    std::vector<Cluster> result;
    // The size is that of the input; replacement can make the decoded text longer, as one bad byte
    // turns into three.
    if (maxColumns <= 0 || text.empty() || text.size() > kMaximumBytes) return result;
    const std::vector<std::uint32_t> all =
        scalars(decodeUtf8Replacing(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const std::int64_t limit = std::min(maxColumns, kMaximumColumns);
    std::int64_t column = 0;
    for (std::size_t i = 0; i < all.size();) {
        std::uint8_t width = 0;
        const std::size_t span = tesselt_codepoints_width(all.data() + i, all.size() - i, &width);
        // A span of 0 would repeat this position forever and one past the end would read outside
        // the vector. A cluster without width ends the layout as well.
        if (span < 1 || span > all.size() - i || width == 0) break;
        // Stops instead of skipping, so the result is an unbroken prefix of the text even if a
        // later, narrower cluster would fit.
        if (column + width > limit) break;
        const auto first = all.begin() + static_cast<std::ptrdiff_t>(i);
        const auto last = first + static_cast<std::ptrdiff_t>(span);
        if (std::any_of(first, last, stopsLayout)) break;
        Cluster cluster{{}, column, width};
        for (auto it = first; it != last; ++it) {
            if (isUnicodeScalar(*it)) appendUtf8(cluster.text, *it);
        }
        result.push_back(std::move(cluster));
        column += width;
        i += span;
    }
    return result;
}

}  // namespace TermEngine::TerminalInlineText
