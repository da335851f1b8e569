#include "page-list/PageCompression.h"

#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "base/CoreLog.h"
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
    const auto start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = (start + systemPageSize - 1) & ~uintptr_t{systemPageSize - 1};
    const uintptr_t end = (start + length) & ~uintptr_t{systemPageSize - 1};
    if (end <= first) {
        return Status::success();
    }
    auto* whole = reinterpret_cast<std::byte*>(first);
    if (release == BlockRelease::byHugePage) {
        return reclaimPageMemory(whole, end - first, MemoryRelease::immediate);
    }
    return givePageMemoryBack(whole, end - first, MemoryRelease::immediate);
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
      privateCopy_(std::exchange(other.privateCopy_, false)) {}

PageView& PageView::operator=(PageView&& other) noexcept {
    if (this != &other) {
        release();
        page_ = other.page_;
        copyAllocator_ = std::exchange(other.copyAllocator_, nullptr);
        privateCopy_ = std::exchange(other.privateCopy_, false);
    }
    return *this;
}

void PageView::release() noexcept {
    if (privateCopy_ && copyAllocator_ != nullptr && page_.memory != nullptr) {
        copyAllocator_->deallocate(page_.memory, page_.memorySize, PageCompression::blockAlignment);
    }
    copyAllocator_ = nullptr;
    privateCopy_ = false;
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
    CompressedPage encoded;
    {
        ScratchBlock scratch(pool, length, large);
        if (!scratch.available()) {
            return false;
        }
        const uint64_t limit = length - requiredSaving;
        scratch.markWritten(limit);
        std::optional<size_t> size =
            Lz4Block::encode(bytesOf(page.memory, length), scratch.bytes(limit));
        if (!size) {
            return false;  // incompressible
        }
        scratch.markWritten(*size);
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
    const Status decoded =
        Lz4Block::decode(compressed.bytes(), bytesOf(page.memory, page.memorySize));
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
    const Status decoded =
        Lz4Block::decode(compressed.bytes(), bytesOf(copy.memory, copy.memorySize));
    if (!decoded) {
        logMessage(LogLevel::error, LogScope::pageList,
                   "failed to clone compressed page err=", decoded.error());
        allocator.deallocate(copy.memory, copy.memorySize, blockAlignment);
        return decoded.error();
    }
    return PageView(copy, &allocator, true);
}

}  // namespace zaririrovi
