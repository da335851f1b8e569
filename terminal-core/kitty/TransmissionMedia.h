#pragma once

#include <cstdint>
#include <string_view>

#include "apc/KittyCommand.h"
#include "base/Allocator.h"
#include "base/CoreError.h"
#include "screen/images/KittyImage.h"

namespace zaririrovi {

// The indirect media of a kitty transmission: a file, a temporary file deleted after reading
// and a POSIX shared-memory object. The names come from the program in the pane, so every
// reader opens without blocking or taking a controlling terminal (a path under /proc, /sys or
// /dev other than /dev/shm is refused before it is opened), takes only regular files (a FIFO,
// device or directory is refused before a byte is read), reads with pread within the image
// byte limit, and deletes only what it read: a temporary file through a descriptor of its
// checked folder when device and inode still match, a shared-memory object only when it is a
// regular file. An empty name is invalid data. Failures are logged under "kitty_gfx" and leave
// the loading image's data untouched; the results are the failure names of the kitty replies.
namespace TransmissionMedia {

// The transmission's size 0: from its offset, no more than the image's format can hold (raw
// pixels: width x height x bytes per pixel, zlib's bound of that when compressed; PNG: the
// encoded-byte budget) and one byte more, which makes a longer file fail its length check; the
// file must hold fewer bytes than the image byte limit. Else exactly size bytes from offset.
Status readFile(LoadingImage& loading, Allocator& allocator, std::string_view path,
                const Transmission& transmission, uint64_t encodedByteBudget) noexcept;
// A file whose real path lies in a temporary folder (/tmp, /dev/shm, the configured one) and
// whose own name contains "tty-graphics-protocol"; it is deleted once those checks passed.
Status readTemporaryFile(LoadingImage& loading, Allocator& allocator, std::string_view path,
                         std::string_view temporaryDirectory, const Transmission& transmission,
                         uint64_t encodedByteBudget) noexcept;
// A shared-memory object of one name component ("/name"); the window is taken from the
// transmission's offset, size and dimensions; the object is unlinked after reading.
Status readSharedMemory(LoadingImage& loading, Allocator& allocator, std::string_view name,
                        const Transmission& transmission) noexcept;

// Whether a real path lies under a folder by the kitty rules (a trailing '/' of the folder or
// a '/' after it in the path).
bool liesUnder(std::string_view path, std::string_view folder) noexcept;

// How many bytes a read without a size takes at most (the one extra byte included).
uint64_t unsizedReadLimit(const Transmission& transmission, uint64_t encodedByteBudget) noexcept;

}  // namespace TransmissionMedia

}  // namespace zaririrovi
