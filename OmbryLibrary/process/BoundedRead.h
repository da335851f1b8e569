// Reading the rest of an open file within a byte limit, in chunks, retrying interrupted reads:
// the stores' way to read an entry they opened without trusting its size.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OmbryLibrary {

// `expected`: the size fstat gave, reserved up front. More than `limit` bytes calls overLimit(),
// a failed read readFailed(errno); both must throw.
template <typename OverLimit, typename ReadFailed>
std::vector<std::uint8_t> readWithinLimit(int descriptor, std::size_t limit, std::size_t expected,
                                          std::size_t chunkBytes, OverLimit&& overLimit,
                                          ReadFailed&& readFailed) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(expected);
    std::vector<std::uint8_t> chunk(chunkBytes);
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) readFailed(errno);
        if (got == 0) return bytes;
        if (bytes.size() + std::size_t(got) > limit) overLimit();
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
}

}  // namespace OmbryLibrary
