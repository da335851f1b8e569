#include "page-list/PageCompression.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "base/CoreLog.h"
#include "base/PageArena.h"
#include "page/PageMemory.h"

namespace zaririrovi {

namespace {

std::span<uint8_t> bytesOf(std::byte* memory, uint64_t length) noexcept {
    return {reinterpret_cast<uint8_t*>(memory), static_cast<size_t>(length)};
}

// Where one page is encoded before the result is copied out at its exact length: a pooled
// standard block for pages that fit one, otherwise a block of the page's length of its own.
class ScratchBlock final {
  public:
    ScratchBlock(PagePool& pool, uint64_t pageLength, LargeScratch* large) noexcept : pool_(pool) {
        if (pageLength <= PageCompression::pooledScratchLimit) {
            Result<std::byte*> block = pool.take();
            if (block) {
                memory_ = *block;
                pooled_ = true;
            }
        } else if (large != nullptr) {
            memory_ = large->take(pageLength);
            kept_ = true;
        } else {
            memory_ = static_cast<std::byte*>(
                pool.pageAllocator().allocate(pageLength, PageCompression::blockAlignment));
            length_ = pageLength;
        }
    }
    ~ScratchBlock() {
        if (memory_ == nullptr || kept_) {
            return;
        }
        if (!pooled_) {
            pool_.pageAllocator().deallocate(memory_, length_, PageCompression::blockAlignment);
            return;
        }
        // A pooled block goes back zeroed where it was written, kept warm for the next page.
        std::memset(memory_, 0, written_);
        pool_.giveBackWarm(memory_);
    }
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;

    bool available() const noexcept { return memory_ != nullptr; }
    std::span<uint8_t> bytes(uint64_t length) noexcept { return bytesOf(memory_, length); }
    // How many leading bytes must be cleared before a pooled block goes back.
    void markWritten(uint64_t length) noexcept { written_ = length; }

  private:
    PagePool& pool_;
    std::byte* memory_ = nullptr;
    uint64_t length_ = 0;
    uint64_t written_ = 0;
    bool pooled_ = false;
    bool kept_ = false;  // the large scratch block, which stays with its keeper
};

// Hands the whole system pages inside the block back, when `release` says; bytes outside the
// block, on pages it shares with other memory, are never touched.
Status releaseBlockMemory(std::byte* memory, uint64_t length, BlockRelease release) noexcept {
    const SystemPageSpan whole = wholeSystemPages(memory, length);
    if (whole.length == 0) {
        return Status::success();
    }
    if (release == BlockRelease::byStretch) {
        return reclaimPageMemory(whole.start, whole.length, MemoryRelease::immediate);
    }
    return givePageMemoryBack(whole.start, whole.length, MemoryRelease::immediate);
}

// Where a page's image is laid out before it is encoded and after it is decoded: a block kept by
// the thread for images up to keptImageLimit, so that a pass over many pages maps it once; a
// longer image takes a block of its own for the one page.
class ImageBuffer final {
  public:
    static constexpr uint64_t keptImageLimit = 4 * 1024 * 1024;

    explicit ImageBuffer(uint64_t length) noexcept : length_(length) {
        if (length > keptImageLimit) {
            memory_ = static_cast<uint8_t*>(
                pageAllocator().allocate(length, PageCompression::blockAlignment));
            return;
        }
        // At least a standard page, so that pages of a pass take the block once.
        memory_ = reinterpret_cast<uint8_t*>(
            threadKept().take(length < standardPageSize ? standardPageSize : length));
        kept_ = true;
    }
    ~ImageBuffer() {
        if (!kept_ && memory_ != nullptr) {
            pageAllocator().deallocate(memory_, length_, PageCompression::blockAlignment);
        }
    }
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    bool available() const noexcept { return memory_ != nullptr; }
    uint8_t* data() noexcept { return memory_; }
    std::span<uint8_t> bytes() noexcept { return {memory_, static_cast<size_t>(length_)}; }

    // The thread's kept block when it is at least length long, else empty; never allocates.
    static std::span<uint8_t> keptBlock(uint64_t length) noexcept {
        std::byte* held = threadKept().held(length);
        if (held == nullptr) {
            return {};
        }
        return bytesOf(held, length);
    }

  private:
    static LargeScratch& threadKept() noexcept {
        thread_local LargeScratch kept(processSideArena());
        return kept;
    }

    uint8_t* memory_ = nullptr;
    uint64_t length_ = 0;
    bool kept_ = false;
};

// One image block for the whole process, at least as long as every reordered page compressed
// so far: compress makes sure of it before it takes a page's memory away, so that restoring a
// page never fails for want of memory, which would lose its content. It lives as long as the
// process, so it comes from the side arena: in the page arena it would keep the 2 MiB stretch it
// shares with compressed pages resident.
class ReservedImage final {
  public:
    static ReservedImage& instance() noexcept {
        static ReservedImage reserved;
        return reserved;
    }
    ~ReservedImage() {
        if (memory_ != nullptr) {
            processSideArena().deallocate(memory_, length_, PageCompression::blockAlignment);
        }
    }

    // Grows the block to at least length; false when the memory cannot be had.
    bool reserve(uint64_t length) noexcept {
        std::lock_guard lock(mutex_);
        if (length_ >= length) {
            return true;
        }
        auto* memory =
            static_cast<uint8_t*>(processSideArena().allocate(length, PageCompression::blockAlignment));
        if (memory == nullptr) {
            return false;
        }
        if (memory_ != nullptr) {
            processSideArena().deallocate(memory_, length_, PageCompression::blockAlignment);
        }
        memory_ = memory;
        length_ = length;
        return true;
    }

    // Runs use(block) with the block held alone; false when it is shorter than length.
    template <typename Use>
    bool withBlock(uint64_t length, Use&& use) noexcept {
        std::lock_guard lock(mutex_);
        if (length_ < length) {
            return false;
        }
        use(std::span<uint8_t>(memory_, static_cast<size_t>(length)));
        return true;
    }

  private:
    std::mutex mutex_;
    uint8_t* memory_ = nullptr;
    uint64_t length_ = 0;
};

// Decodes a reordered page's image from image into memory.
Status decodeImage(const CompressedPageLayout& layout, const CompressedPage& compressed,
                   std::span<uint8_t> image, std::byte* memory) noexcept {
    if (Status decoded = Lz4Block::decode(compressed.bytes(), image); !decoded) {
        return decoded;
    }
    layout.fromImage(image.data(), memory);
    return Status::success();
}

// Decodes a compressed page into memory (the page's length): through an image block when its
// layout reorders the bytes, straight in otherwise. The image block is the thread's kept one,
// or else the process's reserved image, so decoding takes no memory and cannot fail for want of
// it (OutOfMemory only for a page compressed elsewhere than by compress).
Status decodePage(const CompressedPageLayout& layout, const CompressedPage& compressed,
                  std::byte* memory) noexcept {
    if (!layout.planar()) {
        return Lz4Block::decode(compressed.bytes(), bytesOf(memory, layout.length()));
    }
    if (std::span<uint8_t> kept = ImageBuffer::keptBlock(layout.length()); !kept.empty()) {
        return decodeImage(layout, compressed, kept, memory);
    }
    Status decoded = CoreError::outOfMemory;
    (void)ReservedImage::instance().withBlock(layout.length(), [&](std::span<uint8_t> block) {
        decoded = decodeImage(layout, compressed, block, memory);
    });
    return decoded;
}

// An empty page with the same capacity, size and block, for a page whose contents were lost.
void layOutEmpty(Page& page) noexcept {
    std::memset(page.memory, 0, page.memorySize);
    Result<Page> fresh = Page::init(page.memory, page.memorySize, page.capacity);
    if (!fresh) {
        return;
    }
    const uint16_t cols = page.cols;
    const uint16_t rows = page.rows;
    page = *fresh;
    page.cols = cols;
    page.rows = rows;
    page.dirty = true;
    // Every row is blank now and must be drawn again.
    for (uint16_t y = 0; y < rows; ++y) {
        page.row(y).set_dirty(true);
        page.row(y).set_known_blank(true);
    }
}

}  // namespace

PageView::PageView(PageView&& other) noexcept
    : page_(other.page_),
      copyAllocator_(std::exchange(other.copyAllocator_, nullptr)),
      privateCopy_(std::exchange(other.privateCopy_, false)),
      hasPlanes_(std::exchange(other.hasPlanes_, false)),
      planes_(other.planes_) {}

PageView& PageView::operator=(PageView&& other) noexcept {
    if (this != &other) {
        release();
        page_ = other.page_;
        copyAllocator_ = std::exchange(other.copyAllocator_, nullptr);
        privateCopy_ = std::exchange(other.privateCopy_, false);
        hasPlanes_ = std::exchange(other.hasPlanes_, false);
        planes_ = other.planes_;
    }
    return *this;
}

void PageView::release() noexcept {
    if (privateCopy_ && copyAllocator_ != nullptr && page_.memory != nullptr) {
        copyAllocator_->deallocate(page_.memory, page_.memorySize, PageCompression::blockAlignment);
    }
    copyAllocator_ = nullptr;
    privateCopy_ = false;
    hasPlanes_ = false;
}

std::byte* LargeScratch::take(uint64_t length) noexcept {
    if (length > length_) {
        release();
        memory_ = static_cast<std::byte*>(pages_.allocate(length, PageCompression::blockAlignment));
        length_ = memory_ != nullptr ? length : 0;
    }
    return memory_;
}

void LargeScratch::release() noexcept {
    if (memory_ != nullptr) {
        pages_.deallocate(memory_, length_, PageCompression::blockAlignment);
    }
    memory_ = nullptr;
    length_ = 0;
}

bool PageCompression::compress(const Page& page, CompressedPage& into, PagePool& pool,
                               Allocator& owner, LargeScratch* large,
                               BlockRelease release) noexcept {
    const uint64_t length = page.memorySize;
    if (into.holdsPage() || !sizeQualifies(length)) {
        return false;
    }
    const CompressedPageLayout layout = CompressedPageLayout::of(page);
    std::optional<ImageBuffer> image;
    std::span<const uint8_t> input = bytesOf(page.memory, length);
    if (layout.planar()) {
        if (!ReservedImage::instance().reserve(length)) {
            return false;
        }
        image.emplace(length);
        if (!image->available()) {
            return false;
        }
        layout.toImage(page.memory, image->data());
        input = image->bytes();
    }
    CompressedPage encoded;
    {
        ScratchBlock scratch(pool, length, large);
        if (!scratch.available()) {
            return false;
        }
        const uint64_t limit = length - requiredSaving;
        scratch.markWritten(limit);
        std::optional<size_t> size = Lz4Block::encode(input, scratch.bytes(limit));
        if (!size) {
            return false;  // incompressible
        }
        scratch.markWritten(std::min<uint64_t>(limit, *size + Lz4Block::encodeOverrun));
        Result<CompressedPage> copy = CompressedPage::copyOf(scratch.bytes(*size), owner);
        if (!copy) {
            return false;
        }
        encoded = std::move(*copy);
    }
    if (Status released = releaseBlockMemory(page.memory, length, release); !released) {
        logMessage(LogLevel::warning, LogScope::terminalMemory,
                   "madvise(FREE_REUSABLE) failed err=", released.error());
        return false;
    }
    into = std::move(encoded);
    return true;
}

Status PageCompression::restore(Page& page, CompressedPage& compressed) noexcept {
    if (!compressed.holdsPage()) {
        return Status::success();
    }
    Page::reuseMemory(page.memory, page.memorySize);
    const Status decoded = decodePage(CompressedPageLayout::of(page), compressed, page.memory);
    compressed.reset();
    if (!decoded) {
        logMessage(LogLevel::error, LogScope::pageList,
                   "failed to restore compressed page err=", decoded.error());
        layOutEmpty(page);
    }
    return decoded;
}

void PageCompression::discard(Page& page, CompressedPage& compressed) noexcept {
    if (!compressed.holdsPage()) {
        return;
    }
    Page::reuseMemory(page.memory, page.memorySize);
    compressed.reset();
}

Result<PageView> PageCompression::clone(const Page& page, const CompressedPage& compressed,
                                        Allocator& allocator) noexcept {
    if (!compressed.holdsPage()) {
        return PageView::borrow(page);
    }
    Page copy = page;
    if (page.memorySize == 0) {
        copy.memory = nullptr;
        return PageView(copy, nullptr, true);
    }
    copy.memory = static_cast<std::byte*>(allocator.allocate(page.memorySize, blockAlignment));
    if (copy.memory == nullptr) {
        return CoreError::outOfMemory;
    }
    const Status decoded = decodePage(CompressedPageLayout::of(page), compressed, copy.memory);
    if (!decoded) {
        allocator.deallocate(copy.memory, copy.memorySize, blockAlignment);
        if (decoded.error() == CoreError::outOfMemory) return CoreError::outOfMemory;
        logMessage(LogLevel::error, LogScope::pageList,
                   "failed to clone compressed page err=", decoded.error());
        return decoded.error();
    }
    return PageView(copy, &allocator, true);
}

namespace {

// True when a row in use has graphemes (the rows are decoded).
bool anyRowHasGraphemes(const Page& page) noexcept {
    for (uint16_t y = 0; y < page.rows; ++y) {
        if (page.row(y).has_graphemes()) return true;
    }
    return false;
}

}  // namespace

Result<PageView> PageCompression::cloneText(const Page& page, const CompressedPage& compressed,
                                            Allocator& allocator) noexcept {
    const CompressedPageLayout layout = CompressedPageLayout::of(page);
    // The text planes are read a little past their ends: the image must go on there.
    const uint8_t lastTextPlane = CompressedPageLayout::planeOrder[CellTextPlanes::count - 1];
    if (!compressed.holdsPage() || !layout.planar() ||
        layout.planeStart(lastTextPlane) + layout.cellCount() + CellTextPlanes::planeReadSlack >
            layout.length()) {
        return clone(page, compressed, allocator);
    }
    Page copy = page;
    copy.memory = static_cast<std::byte*>(allocator.allocate(page.memorySize, blockAlignment));
    if (copy.memory == nullptr) {
        return CoreError::outOfMemory;
    }
    const std::span<uint8_t> image = bytesOf(copy.memory, copy.memorySize);
    Lz4Block::DecodePosition at;
    Status decoded = Lz4Block::decodePrefix(compressed.bytes(), image, layout.textEnd(false), at);
    // The rows sit where they lie in memory; graphemes go back to their place too.
    if (decoded && anyRowHasGraphemes(copy)) {
        decoded = Lz4Block::decodePrefix(compressed.bytes(), image, layout.textEnd(true), at);
        if (decoded) {
            std::memmove(copy.memory + layout.graphemesMemory(),
                         copy.memory + layout.graphemesImage(), layout.graphemesLength());
        }
    }
    if (!decoded) {
        logMessage(LogLevel::error, LogScope::pageList,
                   "failed to clone compressed page err=", decoded.error());
        allocator.deallocate(copy.memory, copy.memorySize, blockAlignment);
        return decoded.error();
    }
    PageView view(copy, &allocator, true);
    view.hasPlanes_ = true;
    for (size_t rank = 0; rank < CompressedPageLayout::textPlanes; ++rank) {
        view.planes_.plane[rank] =
            image.data() + layout.planeStart(CompressedPageLayout::planeOrder[rank]);
    }
    view.planes_.cellsStart = layout.cellsStart();
    view.planes_.cellCount = layout.cellCount();
    return view;
}

}  // namespace zaririrovi
