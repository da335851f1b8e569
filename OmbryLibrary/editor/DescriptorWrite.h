// Writing all bytes to a descriptor: an interrupted write is retried; any other error, or a
// write of nothing, stops it with errno set.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace OmbryLibrary {

inline bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote == 0) errno = EIO;
        if (wrote <= 0) return false;
        bytes.remove_prefix(std::size_t(wrote));
    }
    return true;
}

}  // namespace OmbryLibrary
