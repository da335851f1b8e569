/*
 * Serves reads from memory by copying from the front of the span and then shrinking it.
 */
#include "base/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace zaririrovi {

Result<size_t> SpanReader::read(std::span<std::byte> buffer) noexcept {
    size_t n = std::min(buffer.size(), bytes_.size());
    // An empty span may have a null pointer, which memcpy must not be given.
    if (n != 0) {
        std::memcpy(buffer.data(), bytes_.data(), n);
    }
    bytes_ = bytes_.subspan(n);
    return n;
}

}  // namespace zaririrovi
