// Grapheme data of cells on the cursor's row, with the page grown when its storage is full.
#include <algorithm>
#include <cstring>

#include "base/CoreLog.h"
#include "screen/Screen.h"

namespace zaririrovi {

namespace {

// These two failures are the ones a larger grapheme storage can cure; appendGrapheme hands other
// errors straight back without growing the page.
bool graphemeSpaceError(CoreError error) noexcept {
    return error == CoreError::graphemeAllocOutOfMemory ||
           error == CoreError::graphemeMapOutOfMemory;
}

// Stores codepoints as the grapheme data of a cell that has none.
Status storeGraphemes(Page& page, Row& row, Cell& cell, std::span<const uint32_t> codepoints) {
    constexpr uint64_t perChunk = GraphemeAllocator::chunkSize / sizeof(uint32_t);
    const uint64_t n = codepoints.size();
    // The chunk count rounds up: were perChunk 4, five codepoints would take (5 + 3) / 4 = 2
    // chunks.
    Result<uint32_t> chunk =
        page.graphemeAlloc.allocateChunks(page.memory, (n + perChunk - 1) / perChunk);
    if (!chunk) {
        return CoreError::graphemeAllocOutOfMemory;
    }
    Result<GraphemeMap::Entry> put = page.graphemeMap.getOrPut(page.memory, page.offsetOf(cell));
    if (!put) {
        // No map entry refers to the chunks yet, so they are given back here or the page would
        // lose them. Cell and row are still untouched, which lets the caller try again.
        page.graphemeAlloc.free(page.memory, *chunk, n * sizeof(uint32_t));
        return CoreError::graphemeMapOutOfMemory;
    }
    std::memcpy(page.memory + *chunk, codepoints.data(), n * sizeof(uint32_t));
    *put->value = GraphemeEntry{n, *chunk, 0};
    cell.set_content_tag(ContentTag::textWithGrapheme);
    row.set_has_graphemes(true);
    return Status::success();
}

}  // namespace

Status Screen::appendGrapheme(uint16_t x, uint32_t cp) noexcept {
    Page* page = &cursor_.pin->node->access();
    Status appended = page->appendGrapheme(*cursor_.row, page->cells(*cursor_.row)[x], cp);
    if (appended.ok() || !graphemeSpaceError(appended.error())) {
        return appended;
    }
    Result<PageNode*> grown = growCursorPage(cursor_.pin->node, CapacityAdjustment::graphemes);
    if (!grown) {
        logMessage(LogLevel::error, "screen", "grapheme append failed after capacity increase");
        return grown.error();
    }
    // The growth put a clone in the old page's place, so the page, row and cell are all looked up
    // again before the single retry.
    page = &cursor_.pin->node->access();
    appended = page->appendGrapheme(*cursor_.row, page->cells(*cursor_.row)[x], cp);
    if (!appended) {
        logMessage(LogLevel::error, "screen", "grapheme append failed after capacity increase");
    }
    return appended;
}

// The cell must hold no grapheme data yet, because storeGraphemes overwrites the map entry without
// freeing older chunks. An empty list leaves the cell as it is, and a failure that outlasts the
// one growth is returned as outOfMemory whatever its kind.
Status Screen::setGraphemes(uint16_t x, std::span<const uint32_t> codepoints) noexcept {
    codepoints = codepoints.first(std::min<size_t>(codepoints.size(), Page::maxGraphemeCodepoints));
    if (codepoints.empty()) {
        return Status::success();
    }
    Page* page = &cursor_.pin->node->access();
    Status stored = storeGraphemes(*page, *cursor_.row, page->cells(*cursor_.row)[x], codepoints);
    if (stored.ok()) {
        return stored;
    }
    // When the growth itself fails, stored still holds the first attempt's error, and that is what
    // gets logged.
    if (growCursorPage(cursor_.pin->node, CapacityAdjustment::graphemes)) {
        page = &cursor_.pin->node->access();
        stored = storeGraphemes(*page, *cursor_.row, page->cells(*cursor_.row)[x], codepoints);
        if (stored.ok()) {
            return stored;
        }
    }
    logMessage(LogLevel::error, "screen",
               "grapheme set failed after capacity increase err=", stored.error());
    return CoreError::outOfMemory;
}

}  // namespace zaririrovi
