// The byte order in which a page's memory block is compressed.
//
// The block is not encoded as it lies in memory but as an image: the same bytes, reordered so
// that a reader who wants only the text can decode a short prefix. The image is, in order: the
// row array (where it lies in memory), the cell area split into byte planes (CellPlanes.h) with
// the five planes that hold a cell's text first (0, 1, 2: codepoint; 5: width kind and flags;
// 7: content tag), the grapheme storage and map, the other three planes (style id, zero), then
// every other byte of the block in memory order, except that the style set's items are split
// into byte planes as well (byte k of every item together).
// Cell planes compress better than cell words (a style or flag that repeats along a row becomes
// a long run) and the text prefix is small. Item planes turn the items' small counts and zero
// padding into long runs and leave their colours as one stretch with nothing to find, which the
// encoder crosses quickly, where interleaved items cost it a search at every byte.
//
// Invariants: the image is a permutation of the block's bytes that depends only on the page's
// capacity, its cell offset and its memory length, which stay valid while the page is
// compressed; a page whose geometry does not fit this order (no cells, regions outside the block)
// uses its memory order unchanged. A zero block gives a zero image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "page/PageLayout.h"

namespace zaririrovi {

struct Page;

// The text bytes of a page's cells read straight from a decoded image: planes 0, 1, 2, 5 and 7
// (the order of CompressedPageLayout::planeOrder; see CellPlanes.h) and the cell area they
// stand for. A row's cells are at index (its cells offset - cellsStart) / 8 of each plane. Each
// plane may be read up to planeReadSlack bytes past its last cell (the image goes on there).
struct CellTextPlanes {
    static constexpr size_t count = 5;
    static constexpr uint64_t planeReadSlack = 64;
    const uint8_t* plane[count] = {};
    uint64_t cellsStart = 0;
    uint64_t cellCount = 0;
};

class CompressedPageLayout final {
  public:
    // The order of the cell planes in the image, by the cell byte each holds.
    static constexpr std::array<uint8_t, 8> planeOrder{0, 1, 2, 5, 7, 3, 4, 6};
    // The planes a text reader needs: the first five of planeOrder.
    static constexpr size_t textPlanes = CellTextPlanes::count;

    static CompressedPageLayout of(const Page& header) noexcept;

    // False when the image is the block in memory order.
    bool planar() const noexcept { return planar_; }
    uint64_t length() const noexcept { return length_; }
    // Cells in the cell area and where the area starts in memory.
    uint64_t cellCount() const noexcept { return cellCount_; }
    uint64_t cellsStart() const noexcept { return cellsStart_; }
    // Image offset of the plane holding cell byte k (planar layouts only).
    uint64_t planeStart(unsigned byte) const noexcept { return planeStart_[byte]; }
    // The image bytes a text reader needs: the rows and text planes, and with graphemes also the
    // grapheme storage and map (the whole image when not planar).
    uint64_t textEnd(bool withGraphemes) const noexcept {
        return !planar_ ? length_ : withGraphemes ? graphemesImageEnd() : graphemesImage_;
    }
    // The grapheme storage and map: their place in memory, in the image, and their length.
    uint64_t graphemesMemory() const noexcept { return graphemesMemory_; }
    uint64_t graphemesImage() const noexcept { return graphemesImage_; }
    uint64_t graphemesLength() const noexcept { return graphemesLength_; }
    // The style set's items: their place in memory and in the image, their count and size
    // (count 0 when the page has none, or when they do not lie between cells and graphemes).
    uint64_t itemsMemory() const noexcept { return itemsMemory_; }
    uint64_t itemsImage() const noexcept { return restImage_ + (itemsMemory_ - cellsEnd()); }
    uint64_t itemCount() const noexcept { return itemCount_; }
    static constexpr uint64_t itemSize = PageLayout::styleItemSize;
    static_assert(itemSize % 8 == 0, "style items are split as whole 64-bit words");

    // Writes the block's image (length() bytes) from memory, and back.
    void toImage(const std::byte* memory, uint8_t* image) const noexcept;
    void fromImage(const uint8_t* image, std::byte* memory) const noexcept;

  private:
    uint64_t graphemesImageEnd() const noexcept { return graphemesImage_ + graphemesLength_; }
    uint64_t cellsEnd() const noexcept { return cellsStart_ + cellCount_ * 8; }
    uint64_t itemsEnd() const noexcept { return itemsMemory_ + itemCount_ * itemSize; }
    // The item planes: byte k of item i at itemsImage() + k * itemCount() + i.
    template <typename Planes>
    void itemPlanes(Planes* image, Planes* planes[itemSize]) const noexcept;
    // Copies the bytes outside the cell area between memory and image (toImage direction when
    // toImageSide is true).
    template <bool toImageSide, typename From, typename To>
    void copyRegions(From* from, To* to) const noexcept;

    bool planar_ = false;
    uint64_t length_ = 0;
    uint64_t cellsStart_ = 0;
    uint64_t cellCount_ = 0;
    std::array<uint64_t, 8> planeStart_{};
    uint64_t graphemesMemory_ = 0;
    uint64_t graphemesImage_ = 0;
    uint64_t graphemesLength_ = 0;
    uint64_t itemsMemory_ = 0;
    uint64_t itemCount_ = 0;
    uint64_t restImage_ = 0;  // where the bytes after the cell area start in the image
};

}  // namespace zaririrovi
