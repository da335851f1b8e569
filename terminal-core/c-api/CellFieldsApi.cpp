// The C entries that decode packed row and cell words, and the cluster width of codepoints.
#include <cstring>

#include "c-api/CopiedValue.h"
#include "page/Cell.h"
#include "page/Row.h"
#include "unicode/ClusterWidth.h"
#include "zaririrovi.h"

namespace {

using zaririrovi::c_api::put;

// Takes width bits of word starting at bit shift, counted from the lowest. For word 0x6000000000,
// shift 37 and width 2 give 3. The width must stay below 64 for the mask, and the result is cut to
// 32 bits.
uint32_t bits(uint64_t word, unsigned shift, unsigned width) {
    return static_cast<uint32_t>((word >> shift) & ((uint64_t{1} << width) - 1));
}

}  // namespace

// The field decides how many bytes are written to out: sizeof(bool) for the flags, four for the
// semantic prompt. Field 0 and a null out are refused before the switch, and a field it does not
// list returns TESSELT_UNKNOWN_ID with out untouched.
TesseltResult tesselt_row_get(uint64_t row, TesseltRowField field, void* out) noexcept {
    if (field == 0 || out == nullptr) return TESSELT_INVALID_VALUE;
    switch (field) {
        case TESSELT_ROW_SOFT_WRAPPED:
            return put<bool>(out, bits(row, 32, 1));
        case TESSELT_ROW_WRAP_CONTINUATION:
            return put<bool>(out, bits(row, 33, 1));
        case TESSELT_ROW_HAS_GRAPHEMES:
            return put<bool>(out, bits(row, 34, 1));
        case TESSELT_ROW_HAS_STYLES:
            return put<bool>(out, bits(row, 35, 1));
        case TESSELT_ROW_HAS_HYPERLINKS:
            return put<bool>(out, bits(row, 36, 1));
        case TESSELT_ROW_SEMANTIC_PROMPT:
            return put<uint32_t>(out, bits(row, 37, 2));
        case TESSELT_ROW_KITTY_PLACEHOLDER:
            return put<bool>(out, bits(row, 39, 1));
        case TESSELT_ROW_DIRTY:
            return put<bool>(out, bits(row, 40, 1));
        default:
            return TESSELT_UNKNOWN_ID;
    }
}

// Works on the word alone, so nothing that lives in the page, such as the style behind a style id,
// can be read here. As with rows, the caller's storage must match the type written for the field.
TesseltResult tesselt_cell_get(uint64_t word, TesseltCellField field, void* out) noexcept {
    if (field == 0 || out == nullptr) return TESSELT_INVALID_VALUE;
    const zaririrovi::Cell cell{word};
    switch (field) {
        case TESSELT_CELL_CODEPOINT:
            return put<uint32_t>(out, cell.codepoint());
        case TESSELT_CELL_CONTENT_TAG:
            return put<uint32_t>(out, bits(word, 0, 2));
        case TESSELT_CELL_WIDE:
            return put<uint32_t>(out, bits(word, 42, 2));
        case TESSELT_CELL_HAS_TEXT:
            return put<bool>(out, cell.codepoint() != 0);
        case TESSELT_CELL_HAS_STYLE:
            // There is no separate flag: style id 0 means no style.
            return put<bool>(out, bits(word, 26, 16) != 0);
        case TESSELT_CELL_STYLE_ID:
            return put<uint16_t>(out, static_cast<uint16_t>(bits(word, 26, 16)));
        case TESSELT_CELL_HYPERLINK:
            return put<bool>(out, bits(word, 45, 1));
        case TESSELT_CELL_PROTECTED:
            return put<bool>(out, bits(word, 44, 1));
        case TESSELT_CELL_SEMANTIC_CONTENT:
            return put<uint32_t>(out, bits(word, 46, 2));
        // These are the same bits that hold red in the RGB form. Neither case looks at the content
        // tag, so the caller has to read the tag to know which form applies.
        case TESSELT_CELL_BG_PALETTE_INDEX:
            return put<uint8_t>(out, static_cast<uint8_t>(bits(word, 2, 8)));
        case TESSELT_CELL_BG_RGB: {
            // Red is lowest: a word of 0xC08040 gives red 0x10, green 0x20 and blue 0x30.
            const TesseltColorRgb rgb{static_cast<uint8_t>(bits(word, 2, 8)),
                                      static_cast<uint8_t>(bits(word, 10, 8)),
                                      static_cast<uint8_t>(bits(word, 18, 8))};
            return put(out, rgb);
        }
        default:
            return TESSELT_UNKNOWN_ID;
    }
}

// Measures the first cluster only and returns how many codepoints it spans, which tells the caller
// where the next one starts. The width is optional; a null out_width skips it.
size_t tesselt_codepoints_width(const uint32_t* codepoints, size_t count,
                                uint8_t* out_width) noexcept {
    const zaririrovi::ClusterWidth cluster = zaririrovi::firstClusterWidth(codepoints, count);
    if (out_width != nullptr) *out_width = cluster.width;
    return cluster.codepoints;
}
