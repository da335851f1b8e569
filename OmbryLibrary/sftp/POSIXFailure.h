// Local file failures of the transfers: POSIX errors carrying errno.
#pragma once

#include <cerrno>
#include <system_error>

namespace OmbryLibrary {

// Throws std::system_error with the error number; EIO when there is none.
[[noreturn]] inline void throwPOSIXError(int error) {
    throw std::system_error(error == 0 ? EIO : error, std::generic_category());
}

}  // namespace OmbryLibrary
