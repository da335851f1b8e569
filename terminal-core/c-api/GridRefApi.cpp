// The C entries that make grid refs and read cells through them.
#include <cstring>

#include "c-api/CPoint.h"
#include "c-api/TerminalHandle.h"
#include "page-list/PageNode.h"
#include "zaririrovi.h"

using zaririrovi::Cell;
using zaririrovi::ContentTag;
using zaririrovi::Page;
using zaririrovi::PageNode;

// These sizes and the offset are part of the C interface's layout; a change to the structs stops
// the build here.
static_assert(sizeof(TesseltPointCoordinate) == 8);
static_assert(sizeof(TesseltPoint) == 24 && offsetof(TesseltPoint, value) == 8);
static_assert(sizeof(TesseltGridRef) == 16);

namespace {

// The cell a ref names, its page restored when compressed.
struct RefCell {
    Page* page = nullptr;
    Cell* cell = nullptr;
    uint64_t row = 0;
};

// -2 for a null ref or node and for a position outside the node's page; -1 when a compressed
// page could not be restored.
TesseltResult readRef(const TesseltGridRef* ref, RefCell& out) {
    if (ref == nullptr || ref->node == nullptr) return TESSELT_INVALID_VALUE;
    auto* node = static_cast<PageNode*>(ref->node);
    // Tested before the page is touched, so a bad position never causes a compressed page to be
    // restored.
    if (ref->x >= node->cols() || ref->y >= node->rows()) return TESSELT_INVALID_VALUE;
    // Must come before access(): this is the step that can report a failed restore.
    if (!node->accessChecked()) return TESSELT_OUT_OF_MEMORY;
    Page& page = node->access();
    out.page = &page;
    out.row = page.row(ref->y).raw;
    out.cell = &page.cell(ref->x, ref->y);
    return TESSELT_SUCCESS;
}

// Validity check only: the ref's position, without reading the page.
TesseltResult checkRef(const TesseltGridRef* ref) {
    if (ref == nullptr || ref->node == nullptr) return TESSELT_INVALID_VALUE;
    const auto* node = static_cast<const PageNode*>(ref->node);
    return ref->x < node->cols() && ref->y < node->rows() ? TESSELT_SUCCESS
                                                          : TESSELT_INVALID_VALUE;
}

}  // namespace

// Resolves the point against the active screen. A null out turns the call into a test of whether
// the point exists.
TesseltResult tesselt_terminal_grid_ref(TesseltTerminal terminal, TesseltPoint point,
                                        TesseltGridRef* out) noexcept {
    if (terminal == nullptr) return TESSELT_INVALID_VALUE;
    const std::optional<zaririrovi::Point> at = zaririrovi::corePoint(point);
    if (!at) return TESSELT_INVALID_VALUE;
    const std::optional<zaririrovi::Pin> pin = terminal->terminal.screen().pages().pin(*at);
    if (!pin) return TESSELT_INVALID_VALUE;
    if (out != nullptr) *out = zaririrovi::cGridRef(*pin);
    return TESSELT_SUCCESS;
}

// Separates bad arguments, TESSELT_INVALID_VALUE, from a ref that has no position under the given
// tag, TESSELT_NO_VALUE.
TesseltResult tesselt_terminal_grid_ref_point(TesseltTerminal terminal, const TesseltGridRef* ref,
                                              TesseltPointTag tag,
                                              TesseltPointCoordinate* out) noexcept {
    if (terminal == nullptr || ref == nullptr || ref->node == nullptr ||
        !zaririrovi::validPointTag(tag)) {
        return TESSELT_INVALID_VALUE;
    }
    const std::optional<zaririrovi::Point> point = terminal->terminal.screen().pages().pointFromPin(
        static_cast<zaririrovi::PointTag>(tag), zaririrovi::corePin(*ref));
    if (!point) return TESSELT_NO_VALUE;
    if (out != nullptr) *out = zaririrovi::cCoordinate(*point);
    return TESSELT_SUCCESS;
}

// Moves the ref in place by n rows, crossing into later pages when needed. When fewer than n rows
// follow, it returns TESSELT_NO_VALUE and the ref keeps its old position.
TesseltResult tesselt_grid_ref_down(TesseltGridRef* ref, uint32_t n) noexcept {
    if (TesseltResult valid = checkRef(ref); valid != TESSELT_SUCCESS) return valid;
    const zaririrovi::Pin::Down down = zaririrovi::corePin(*ref).down(n);
    if (down.overflow != 0) return TESSELT_NO_VALUE;
    *ref = zaririrovi::cGridRef(down.pin);
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_grid_ref_cell(const TesseltGridRef* ref, uint64_t* out) noexcept {
    // With no output wanted, the position check is enough and a compressed page stays compressed.
    if (out == nullptr) return checkRef(ref);
    RefCell at;
    if (TesseltResult read = readRef(ref, at); read != TESSELT_SUCCESS) return read;
    *out = at.cell->raw;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_grid_ref_row(const TesseltGridRef* ref, uint64_t* out) noexcept {
    if (out == nullptr) return checkRef(ref);
    RefCell at;
    if (TesseltResult read = readRef(ref, at); read != TESSELT_SUCCESS) return read;
    *out = at.row;
    return TESSELT_SUCCESS;
}

// Needs room for two words at out.
TesseltResult tesselt_grid_ref_style(const TesseltGridRef* ref, uint64_t* out) noexcept {
    if (out == nullptr) return checkRef(ref);
    RefCell at;
    if (TesseltResult read = readRef(ref, at); read != TESSELT_SUCCESS) return read;
    // Cleared first, so a cell with style id 0 reads as two zero words.
    out[0] = 0;
    out[1] = 0;
    if (const uint16_t id = at.cell->style_id(); id != 0) {
        const zaririrovi::Style& style = at.page->style(id);
        out[0] = style.words[0];
        // Bits outside the mask carry no meaning and are cleared before they reach the caller.
        out[1] = style.words[1] & zaririrovi::Style::word1SignificantMask;
    }
    return TESSELT_SUCCESS;
}

// Returns the cell's codepoint followed by its extra ones. For a cell with two extras *out_count
// is 3; with capacity 2 the call returns TESSELT_OUT_OF_SPACE and writes nothing to out, so the
// caller can retry with the reported size.
TesseltResult tesselt_grid_ref_graphemes(const TesseltGridRef* ref, uint32_t* out,
                                         size_t capacity, size_t* out_count) noexcept {
    if (out_count == nullptr) return TESSELT_INVALID_VALUE;
    RefCell at;
    if (TesseltResult read = readRef(ref, at); read != TESSELT_SUCCESS) return read;
    // Grapheme lookups are keyed by the cell's place in the page: use the page's own cell.
    const Cell& cell = *at.cell;
    if (cell.codepoint() == 0) {
        *out_count = 0;
        return TESSELT_SUCCESS;
    }
    const std::span<const uint32_t> extra = at.page->grapheme(cell);
    const size_t count = 1 + extra.size();
    *out_count = count;
    if (out == nullptr || capacity < count) return TESSELT_OUT_OF_SPACE;
    out[0] = cell.codepoint();
    // Keeps the low 21 bits, enough for the highest codepoint, 0x10FFFF.
    for (size_t i = 0; i < extra.size(); ++i) out[i + 1] = extra[i] & 0x1FFFFF;
    return TESSELT_SUCCESS;
}

// A cell without a link is a success with length 0, not an error. When there is a URI its length
// is set before the capacity check, so a null out asks for the size.
TesseltResult tesselt_grid_ref_hyperlink_uri(const TesseltGridRef* ref, uint8_t* out,
                                             size_t capacity, size_t* out_length) noexcept {
    if (out_length == nullptr) return TESSELT_INVALID_VALUE;
    RefCell at;
    if (TesseltResult read = readRef(ref, at); read != TESSELT_SUCCESS) return read;
    *out_length = 0;
    if (!at.cell->has_hyperlink()) return TESSELT_SUCCESS;
    const std::optional<uint16_t> id = at.page->hyperlinkOf(*at.cell);
    // A cell flagged as linked but with no id on the page is answered like an unlinked one.
    if (!id) return TESSELT_SUCCESS;
    const std::string_view uri = at.page->uri(at.page->hyperlink(*id));
    *out_length = uri.size();
    if (uri.empty()) return TESSELT_SUCCESS;
    if (out == nullptr || capacity < uri.size()) return TESSELT_OUT_OF_SPACE;
    // The view points into the page, so the bytes are copied out; no terminator is added.
    std::memcpy(out, uri.data(), uri.size());
    return TESSELT_SUCCESS;
}
