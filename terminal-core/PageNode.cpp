/*
 * Restores a page from its LZ4 copy into the page's own memory, or drops that copy. Both paths
 * call Page::reuseMemory on the block first, then give the copy back to the allocator recorded as
 * its owner and clear the compressed state.
 */
#include "PageNode.h"

#include <cstring>
#include <span>

#include "CoreLog.h"
#include "Lz4Block.h"

namespace zaririrovi {

namespace {

CoreError decodeError(Lz4Block::Status status) {
    switch (status) {
        case Lz4Block::Status::TruncatedInput:
            return CoreError::TruncatedInput;
        case Lz4Block::Status::InvalidOffset:
            return CoreError::InvalidOffset;
        case Lz4Block::Status::OutputTooSmall:
            return CoreError::OutputTooSmall;
        case Lz4Block::Status::OutputSizeMismatch:
        case Lz4Block::Status::Ok:
            break;
    }
    return CoreError::OutputSizeMismatch;
}

}  // namespace

void PageNode::freeCompressedCopy() noexcept {
    if (compressedOwner != nullptr && compressedBytes != nullptr && compressedLength != 0) {
        compressedOwner->deallocate(compressedBytes, compressedLength, 1);
    }
    // Cleared even when nothing was freed, so a second call can't free the copy twice.
    compressedBytes = nullptr;
    compressedLength = 0;
    compressedOwner = nullptr;
    compressed = false;
}

void PageNode::discardCompressed() noexcept {
    if (!compressed) {
        return;
    }
    Page::reuseMemory(page_.memory, page_.memorySize);
    freeCompressedCopy();
}

// Unlike discardCompressed, this doesn't check the flag; the caller must know that the node is
// compressed.
void PageNode::restoreCompressed() noexcept {
    Page::reuseMemory(page_.memory, page_.memorySize);
    auto* block = reinterpret_cast<uint8_t*>(page_.memory);
    Lz4Block::Status decoded = Lz4Block::decode(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(compressedBytes),
                                 static_cast<size_t>(compressedLength)),
        std::span<uint8_t>(block, static_cast<size_t>(page_.memorySize)));
    // The copy has served its purpose either way: a failed decode isn't tried again.
    freeCompressedCopy();
    if (decoded == Lz4Block::Status::Ok) {
        return;
    }
    // Only damaged memory gets here. Rather than show a damaged page, present its rows empty:
    // the same size and capacity, so every pin on the node stays valid.
    logMessage(LogLevel::error, LogScope::pageList, "failed to restore compressed page err=",
               decodeError(decoded));
    // A failed decode may have left part of its output in the block.
    std::memset(page_.memory, 0, static_cast<size_t>(page_.memorySize));
    // Replacing page_ would lose the current size and dirty flag, so they are saved here and put
    // back afterwards.
    const uint16_t rows = page_.rows;
    const uint16_t cols = page_.cols;
    const bool dirty = page_.dirty;
    Result<Page> fresh = Page::init(page_.memory, page_.memorySize, page_.capacity);
    if (fresh) {
        page_ = *fresh;
    }
    page_.rows = rows;
    page_.cols = cols;
    page_.dirty = dirty;
    for (uint16_t y = 0; y < rows; ++y) {
        page_.row(y).set_dirty(true);
        page_.row(y).set_known_blank(true);
    }
}

}  // namespace zaririrovi
