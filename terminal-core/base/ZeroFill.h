#pragma once

#include <cstddef>
#include <cstring>

namespace zaririrovi {

// Zeroes length bytes of memory that is likely not in cache and about to be written. On x86-64
// the string store writes whole lines without reading them in first, which the library memset's
// vector stores do at this size; that read is most of the cost when memory is busy.
inline void zeroColdMemory(void* memory, size_t length) noexcept {
#if defined(__x86_64__)
    asm volatile("rep stosb" : "+D"(memory), "+c"(length) : "a"(0) : "memory");
#else
    std::memset(memory, 0, length);
#endif
}

}  // namespace zaririrovi
