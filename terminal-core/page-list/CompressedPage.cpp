/*
 * Moves hand over the buffer and empty the source, so its destructor frees nothing; copyOf and
 * reset pair one allocation with one release.
 */
#include "page-list/CompressedPage.h"

#include <cstring>
#include <utility>

namespace zaririrovi {

CompressedPage::CompressedPage(CompressedPage&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      owner_(std::exchange(other.owner_, nullptr)) {}

CompressedPage& CompressedPage::operator=(CompressedPage&& other) noexcept {
    // Without this test a self-move would free the bytes it is about to keep.
    if (this != &other) {
        reset();
        bytes_ = std::exchange(other.bytes_, nullptr);
        length_ = std::exchange(other.length_, 0);
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

Result<CompressedPage> CompressedPage::copyOf(std::span<const uint8_t> encoded,
                                              Allocator& owner) noexcept {
    if (encoded.empty()) {
        return CompressedPage{};
    }
    auto* bytes = static_cast<uint8_t*>(owner.allocate(encoded.size(), 1));
    if (bytes == nullptr) {
        return CoreError::outOfMemory;
    }
    std::memcpy(bytes, encoded.data(), encoded.size());
    return CompressedPage{bytes, encoded.size(), &owner};
}

void CompressedPage::reset() noexcept {
    if (bytes_ != nullptr) {
        // Length and alignment must repeat those passed to allocate: CompressedCopyAllocator picks
        // its source by them, so another length could return the block to the wrong one.
        owner_->deallocate(bytes_, length_, 1);
    }
    bytes_ = nullptr;
    length_ = 0;
    owner_ = nullptr;
}

}  // namespace zaririrovi
