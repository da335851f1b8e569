// The image order of a compressed page and the conversions between block and image.
#include "page-list/CompressedPageLayout.h"

#include <cstring>

#include "page-list/CellPlanes.h"
#include "page/Page.h"
#include "page/PageLayout.h"

namespace zaririrovi {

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
    // (memory offset, image offset, length) of each stretch outside the cell area.
    const uint64_t cellsEnd = cellsStart_ + cellCount_ * 8;
    const uint64_t between = graphemesMemory_ - cellsEnd;
    const uint64_t afterGraphemes = graphemesMemory_ + graphemesLength_;
    const uint64_t stretches[4][3] = {
        {0, 0, cellsStart_},
        {graphemesMemory_, graphemesImage_, graphemesLength_},
        {cellsEnd, restImage_, between},
        {afterGraphemes, restImage_ + between, length_ - afterGraphemes},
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

void CompressedPageLayout::toImage(const std::byte* memory, uint8_t* image) const noexcept {
    if (!planar_) {
        if (length_ != 0) std::memcpy(image, memory, length_);
        return;
    }
    copyRegions<true>(memory, image);
    uint8_t* planes[8];
    for (unsigned k = 0; k < 8; ++k) planes[k] = image + planeStart_[k];
    simd::splitCellPlanes(reinterpret_cast<const uint8_t*>(memory) + cellsStart_, cellCount_,
                          planes);
}

void CompressedPageLayout::fromImage(const uint8_t* image, std::byte* memory) const noexcept {
    if (!planar_) {
        if (length_ != 0) std::memcpy(memory, image, length_);
        return;
    }
    copyRegions<false>(image, memory);
    const uint8_t* planes[8];
    for (unsigned k = 0; k < 8; ++k) planes[k] = image + planeStart_[k];
    simd::joinCellPlanes(planes, cellCount_, reinterpret_cast<uint8_t*>(memory) + cellsStart_);
}

}  // namespace zaririrovi
