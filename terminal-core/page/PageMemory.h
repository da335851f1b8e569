#pragma once

#include <cstddef>
#include <cstdint>

#include "base/CoreError.h"

namespace zaririrovi {

// How page memory is handed back to the system while the mapping stays.
enum class MemoryRelease : uint8_t {
    // The system may take the pages when it needs them (MADV_FREE, falling back to
    // MADV_DONTNEED where the kernel lacks it). Contents read afterwards are the old bytes or
    // zero, so blocks are zeroed first where zero content matters.
    lazy,
    // The pages leave the resident set at once and read back as zero (MADV_DONTNEED), for
    // callers whose memory figures must drop immediately.
    immediate,
};

// Hands a page-aligned block back to the system; the system error's name on failure.
Status givePageMemoryBack(std::byte* memory, uint64_t length, MemoryRelease mode) noexcept;

// Hands back the memory of a block whose contents are no longer needed (a compressed page, a
// pooled block): for the process page arena's blocks the arena decides, releasing whole 2 MiB
// stretches once nothing in them is needed; other memory is given back at once as `mode` says.
// Page::reuseMemory undoes it before the block is written again.
Status reclaimPageMemory(std::byte* memory, uint64_t length, MemoryRelease mode) noexcept;

// Asks the system to back [memory, memory + length) with pages now, in one call, rather than
// one fault at a time as the range is first written. Only a hint: nothing changes when the
// system cannot (or does not know how to) do it.
void prefaultPageMemory(std::byte* memory, uint64_t length) noexcept;

// The error name of a failed madvise: EPERM PermissionDenied, EIO
// WouldExceedMaximumResidentSetSize, ENOMEM OutOfMemory, EACCES AccessDenied, EINVAL
// InvalidSyscall, EAGAIN SystemResources, ENOSYS MadviseUnavailable, else Unexpected.
CoreError madviseError(int error) noexcept;

}  // namespace zaririrovi
