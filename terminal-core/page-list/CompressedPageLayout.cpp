// The image order of a compressed page and the conversions between block and image.
#include "page-list/CompressedPageLayout.h"

#include <cstring>

#include "page-list/CellPlanes.h"
#include "page/Page.h"
#include "page/PageLayout.h"

namespace zaririrovi {

namespace {

// The one place that knows where a page's style items lie: (offset in memory, count). Nothing
// when the page has none or they do not lie between the cell area's end and the graphemes.
// Split into planes, the items' zero padding and small counts become long runs; interleaved,
// every item broke the run at the next item's colours and the encoder searched at nearly every
// byte (the items are most of a colour-dense page's bytes after its cells).
struct ItemsRegion {
    uint64_t offset = 0;
    uint64_t count = 0;
};

ItemsRegion styleItems(const PageLayout& regions, uint64_t data, uint64_t cellsEnd,
                       uint64_t graphemes) noexcept {
    const PageLayout::Set& set = regions.styleSet;
    const ItemsRegion items{data + set.offset + set.itemsOffset, set.itemsCapacity};
    if (items.count == 0 || items.offset < cellsEnd ||
        items.offset + items.count * CompressedPageLayout::itemSize > graphemes) {
        return {graphemes, 0};
    }
    return items;
}

}  // namespace

CompressedPageLayout CompressedPageLayout::of(const Page& header) noexcept {
    CompressedPageLayout layout;
    layout.length_ = header.memorySize;
    const PageCapacity& capacity = header.capacity;
    const uint64_t cells = uint64_t{capacity.rows} * capacity.cols;
    const uint64_t cellsStart = PageLayout::rowsRegionSize(capacity.rows);
    const uint64_t data = PageLayout::dataOffset(capacity.rows, capacity.cols);
    const PageLayout regions = PageLayout::of(capacity);
    const uint64_t graphemes = data + regions.graphemeStorage.offset;
    const uint64_t graphemesEnd = data + regions.graphemeMap.offset + regions.graphemeMap.size;
    const uint64_t cellsEnd = cellsStart + cells * 8;
    if (cells == 0 || header.rowsOffset != 0 || header.cellsOffset != cellsStart ||
        cellsEnd > graphemes || graphemes > graphemesEnd || graphemesEnd > header.memorySize) {
        return layout;
    }
    layout.planar_ = true;
    layout.cellsStart_ = cellsStart;
    layout.cellCount_ = cells;
    layout.graphemesMemory_ = graphemes;
    layout.graphemesLength_ = graphemesEnd - graphemes;
    const ItemsRegion items = styleItems(regions, data, cellsEnd, graphemes);
    layout.itemsMemory_ = items.offset;
    layout.itemCount_ = items.count;
    uint64_t at = cellsStart;
    for (size_t rank = 0; rank < planeOrder.size(); ++rank) {
        if (rank == textPlanes) {
            layout.graphemesImage_ = at;
            at += layout.graphemesLength_;
        }
        layout.planeStart_[planeOrder[rank]] = at;
        at += cells;
    }
    layout.restImage_ = at;
    return layout;
}

template <bool toImageSide, typename From, typename To>
void CompressedPageLayout::copyRegions(From* from, To* to) const noexcept {
    // (memory offset, image offset, length) of each stretch outside the cell area and the items.
    const uint64_t afterCells = cellsEnd();
    const uint64_t afterItems = itemsEnd();
    const uint64_t afterGraphemes = graphemesMemory_ + graphemesLength_;
    const uint64_t restAfterItems = restImage_ + (afterItems - afterCells);
    const uint64_t stretches[5][3] = {
        {0, 0, cellsStart_},
        {graphemesMemory_, graphemesImage_, graphemesLength_},
        {afterCells, restImage_, itemsMemory_ - afterCells},
        {afterItems, restAfterItems, graphemesMemory_ - afterItems},
        {afterGraphemes, restAfterItems + (graphemesMemory_ - afterItems),
         length_ - afterGraphemes},
    };
    for (const auto& s : stretches) {
        if (s[2] == 0) continue;
        if constexpr (toImageSide) {
            std::memcpy(to + s[1], from + s[0], s[2]);
        } else {
            std::memcpy(to + s[0], from + s[1], s[2]);
        }
    }
}

template <typename Planes>
void CompressedPageLayout::itemPlanes(Planes* image, Planes* planes[itemSize]) const noexcept {
    for (uint64_t k = 0; k < itemSize; ++k) planes[k] = image + itemsImage() + k * itemCount_;
}

void CompressedPageLayout::toImage(const std::byte* memory, uint8_t* image) const noexcept {
    if (!planar_) {
        if (length_ != 0) std::memcpy(image, memory, length_);
        return;
    }
    copyRegions<true>(memory, image);
    uint8_t* planes[8];
    for (unsigned k = 0; k < 8; ++k) planes[k] = image + planeStart_[k];
    const auto* bytes = reinterpret_cast<const uint8_t*>(memory);
    simd::splitCellPlanes(bytes + cellsStart_, cellCount_, planes);
    uint8_t* items[itemSize];
    itemPlanes(image, items);
    for (uint64_t word = 0; word < itemSize / 8; ++word) {
        simd::splitWordPlanes(bytes + itemsMemory_ + 8 * word, itemCount_, itemSize,
                              items + 8 * word);
    }
}

void CompressedPageLayout::fromImage(const uint8_t* image, std::byte* memory) const noexcept {
    if (!planar_) {
        if (length_ != 0) std::memcpy(memory, image, length_);
        return;
    }
    copyRegions<false>(image, memory);
    const uint8_t* planes[8];
    for (unsigned k = 0; k < 8; ++k) planes[k] = image + planeStart_[k];
    auto* bytes = reinterpret_cast<uint8_t*>(memory);
    simd::joinCellPlanes(planes, cellCount_, bytes + cellsStart_);
    const uint8_t* items[itemSize];
    itemPlanes(image, items);
    for (uint64_t word = 0; word < itemSize / 8; ++word) {
        simd::joinWordPlanes(items + 8 * word, itemCount_, itemSize,
                             bytes + itemsMemory_ + 8 * word);
    }
}

}  // namespace zaririrovi
