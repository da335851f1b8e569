#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "base/Lz4Block.h"
#include "page-list/CompressedPage.h"
#include "page-list/CompressedPageLayout.h"
#include "page/Page.h"
#include "page/PageCapacity.h"
#include "page/PagePool.h"

namespace zaririrovi {

// A page to read: the node's own page, borrowed, or a private decoded copy of a compressed one
// in a block of its own (freed with the view). A text view (PageCompression::cloneText) holds
// only what the page's text needs: the rows, the graphemes when a row has some, and the cells'
// text bytes as planes; its cell area and other regions must not be read.
class PageView final {
  public:
    PageView() noexcept = default;
    static PageView borrow(const Page& page) noexcept { return PageView(page, nullptr, false); }
    ~PageView() { release(); }

    PageView(PageView&& other) noexcept;
    PageView& operator=(PageView&& other) noexcept;
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    const Page& page() const noexcept { return page_; }
    const Page* operator->() const noexcept { return &page_; }
    bool isPrivateCopy() const noexcept { return privateCopy_; }
    // The cells' text planes of a text view; null when the cells are in place.
    const CellTextPlanes* textPlanes() const noexcept { return hasPlanes_ ? &planes_ : nullptr; }
    // The allocator of a private copy; null for a borrowed view or an empty copy.
    Allocator* copyAllocator() const noexcept { return copyAllocator_; }

  private:
    friend class PageCompression;
    PageView(const Page& page, Allocator* copyAllocator, bool privateCopy) noexcept
        : page_(page), copyAllocator_(copyAllocator), privateCopy_(privateCopy) {}
    void release() noexcept;

    Page page_;
    Allocator* copyAllocator_ = nullptr;
    bool privateCopy_ = false;
    bool hasPlanes_ = false;
    CellTextPlanes planes_;
};

// The scratch block for pages too long for a pooled one, kept from one page to the next so that
// a pass over such pages takes memory from the system once rather than once a page. Freed with
// its allocator; a longer page replaces it by a longer block.
class LargeScratch final {
  public:
    explicit LargeScratch(Allocator& pages) noexcept : pages_(pages) {}
    ~LargeScratch() { release(); }
    LargeScratch(const LargeScratch&) = delete;
    LargeScratch& operator=(const LargeScratch&) = delete;

    // A block of at least length bytes aligned to 4096; null when none can be had.
    std::byte* take(uint64_t length) noexcept;
    // The block when it is at least length bytes long, else null; never allocates.
    std::byte* held(uint64_t length) const noexcept { return length_ >= length ? memory_ : nullptr; }
    void release() noexcept;

  private:
    Allocator& pages_;
    std::byte* memory_ = nullptr;
    uint64_t length_ = 0;
};

// When the block of a page just compressed goes back to the system.
enum class BlockRelease : uint8_t {
    // At once, by system page; a refusal leaves the page plain.
    immediate,
    // For blocks of the process page arena: with the 2 MiB stretch the block lies in, as soon
    // as nothing in that stretch is needed (a pass compressing neighbouring pages frees whole
    // stretches); other memory at once. Memory freed with a stretch still in use stays
    // resident and is cleared when taken again, which costs less than faulting it in afresh.
    byStretch,
};

// Keeps pages that are off screen compressed: the page's memory block, in the byte order of
// CompressedPageLayout (cell words split into byte planes), is encoded as one LZ4 block into an
// exactly sized CompressedPage and the block's memory is handed back to the system; the block
// itself (address and length) stays with the page, so restoring needs no
// allocation and pointers into the page list stay valid. The page header's other fields stay
// valid while compressed. The page list keeps one CompressedPage beside each page and calls
// these on its nodes.
class PageCompression final {
  public:
    // Blocks shorter than this cannot shrink by the required margin.
    static constexpr uint64_t minBlockSize = 34;
    static constexpr uint64_t maxBlockSize = Lz4Block::maxInputSize;
    // A page is kept compressed only when its encoding is at least this much shorter.
    static constexpr uint64_t requiredSaving = 33;
    // Blocks up to this length encode into a pooled standard block (the output limit fits it).
    static constexpr uint64_t pooledScratchLimit = standardPageSize + requiredSaving;
    // Alignment of scratch blocks and of private copies.
    static constexpr size_t blockAlignment = systemPageSize;

    static constexpr bool sizeQualifies(uint64_t blockSize) noexcept {
        return blockSize >= minBlockSize && blockSize <= maxBlockSize;
    }

    // Compresses `page` into `into`, taking scratch memory from `pool` and the result buffer
    // from `owner`. True when the page is now compressed (its block's memory handed back);
    // false when it was left as it was: `into` already holds a page, the block size does not
    // qualify, the page is incompressible, memory ran out, or the system refused the advice.
    // With `large`, a page too long for a pooled scratch block encodes in its block.
    static bool compress(const Page& page, CompressedPage& into, PagePool& pool, Allocator& owner,
                         LargeScratch* large = nullptr,
                         BlockRelease release = BlockRelease::immediate) noexcept;

    // Decodes `compressed` back into the page's block and frees it; nothing for an empty one.
    // A compressed page that does not decode (damaged memory) is logged, and the page is laid
    // out again empty (same capacity and size, every row blank) so that it stays usable; the
    // decoder's error is returned.
    static Status restore(Page& page, CompressedPage& compressed) noexcept;

    // Drops the compressed copy without decoding, for a page about to be overwritten or
    // released; the block's contents are undefined afterwards.
    static void discard(Page& page, CompressedPage& compressed) noexcept;

    // A page to read without disturbing the node: the page itself when `compressed` is empty,
    // otherwise a private decoded copy in a block from `allocator` (the node stays compressed).
    // OutOfMemory when the copy cannot be had; the decoder's error (logged) when the bytes do
    // not decode.
    static Result<PageView> clone(const Page& page, const CompressedPage& compressed,
                                  Allocator& allocator) noexcept;

    // clone for a reader of the page's text only: the page itself when `compressed` is empty,
    // otherwise a text view in a block of the page's length from `allocator`, for which only
    // the rows, the text planes and (when a row in use has graphemes) the grapheme storage and
    // map are decoded. Errors as for clone.
    static Result<PageView> cloneText(const Page& page, const CompressedPage& compressed,
                                      Allocator& allocator) noexcept;
};

}  // namespace zaririrovi
