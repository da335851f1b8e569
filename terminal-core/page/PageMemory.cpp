/*
 * Gives page memory back to the system and brings it in early through madvise, while the mapping
 * and its addresses stay valid. Reclaiming offers a block to the process page arena first and
 * calls madvise directly only when the arena declines; Page::reuseMemory tells the arena the block
 * is in use again.
 */
#include "page/PageMemory.h"

#include <sys/mman.h>

#include <cerrno>

#include "base/Allocator.h"
#include "base/PageArena.h"
#include "page/Page.h"

namespace zaririrovi {

CoreError madviseError(int error) noexcept {
    switch (error) {
        case EPERM:
            return CoreError::permissionDenied;
        case EIO:
            return CoreError::wouldExceedMaximumResidentSetSize;
        case ENOMEM:
            return CoreError::outOfMemory;
        case EACCES:
            return CoreError::accessDenied;
        case EINVAL:
            return CoreError::invalidSyscall;
        case EAGAIN:
            return CoreError::systemResources;
        case ENOSYS:
            return CoreError::madviseUnavailable;
        default:
            return CoreError::unexpected;
    }
}

Status givePageMemoryBack(std::byte* memory, uint64_t length, MemoryRelease mode) noexcept {
    // Any MADV_FREE failure falls through to MADV_DONTNEED, so only the second call's error is
    // ever reported.
    if (mode == MemoryRelease::lazy && madvise(memory, length, MADV_FREE) == 0) {
        return Status::success();
    }
    if (madvise(memory, length, MADV_DONTNEED) == 0) {
        return Status::success();
    }
    return madviseError(errno);
}

Status reclaimPageMemory(std::byte* memory, uint64_t length, MemoryRelease mode) noexcept {
    if (processPageArena().reclaim(memory, length)) {
        return Status::success();
    }
    return givePageMemoryBack(memory, length, mode);
}

void prefaultPageMemory(std::byte* memory, uint64_t length) noexcept {
#ifdef MADV_POPULATE_WRITE
    // madvise needs a page-aligned start, so it is rounded down: with 4096-byte pages, 0x5010
    // becomes 0x5000. Populating keeps existing contents, so bytes before memory are unchanged.
    const auto start = reinterpret_cast<uintptr_t>(memory) & ~uintptr_t{systemPageSize - 1};
    const auto end = reinterpret_cast<uintptr_t>(memory) + length;
    if (end > start) {
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
#else
    (void)memory;
    (void)length;
#endif
}

void Page::reuseMemory(std::byte* memory, uint64_t length) noexcept {
    // Linux takes memory given back with MADV_FREE or MADV_DONTNEED into use again on the first
    // write to each page, so nothing can fail; the arena only learns the block is needed again.
    processPageArena().recommit(memory, length);
}

}  // namespace zaririrovi
