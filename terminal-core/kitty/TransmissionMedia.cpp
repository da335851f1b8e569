/*
 * Reads image bytes that a command names indirectly, by file path or shared-memory name, into a
 * LoadingImage. For files, openRegular checks and opens the path, readContents fills a scratch
 * image with pread, and handOver moves that buffer to the caller's image or frees it. The fstat
 * result taken at opening is kept, since it later gives the file size and identifies the file to
 * delete. A temporary file also has its folder opened before the read and is deleted after it.
 * Shared memory has its own checks and size rules but shares readExactly and handOver.
 */
#include "kitty/TransmissionMedia.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "OwnedDescriptor.h"
#include "base/CoreLog.h"
#include "kitty/ImageBytes.h"
#include "kitty/KittyLimits.h"

namespace zaririrovi::TransmissionMedia {

namespace {

constexpr size_t pathCapacity = 1024;
constexpr std::string_view temporaryMarker = "tty-graphics-protocol";

// Turns errno values into the core's errors, with both permission errors folded into one. In the
// file readers the result mostly serves the log text, because callers get invalidData instead.
CoreError errorOf(int error) noexcept {
    switch (error) {
        case ENOENT: return CoreError::fileNotFound;
        case EACCES:
        case EPERM: return CoreError::accessDenied;
        case ENAMETOOLONG: return CoreError::nameTooLong;
        case ENOMEM: return CoreError::systemResources;
        default: return CoreError::unexpected;
    }
}

// Masks the mode down to its type bits first, so permission bits do not affect the match. The
// names are used only in the log.
std::string_view kindName(mode_t mode) noexcept {
    switch (mode & S_IFMT) {
        case S_IFBLK: return "block_device";
        case S_IFCHR: return "character_device";
        case S_IFDIR: return "directory";
        case S_IFIFO: return "named_pipe";
        case S_IFLNK: return "sym_link";
        case S_IFREG: return "file";
        case S_IFSOCK: return "unix_domain_socket";
        default: return "unknown";
    }
}

using OmbryCommon::OwnedDescriptor;

// A NUL-terminated copy of a path of at most pathCapacity - 1 bytes.
struct PathText {
    char text[pathCapacity];
    bool assign(std::string_view path) noexcept {
        if (path.size() >= pathCapacity) return false;
        std::memcpy(text, path.data(), path.size());
        text[path.size()] = '\0';
        return true;
    }
};

// The real path of an open descriptor, symbolic links resolved.
Status realPathOf(int fd, PathText& out, size_t& length) noexcept {
    // The fixed prefix is 14 characters, so 64 bytes hold any descriptor number.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, out.text, pathCapacity);
    if (n < 0) return errorOf(errno);
    // readlink writes no terminator and cuts long results silently. A full buffer may therefore be
    // a truncated path, and it would leave no room for the NUL written next.
    if (static_cast<size_t>(n) >= pathCapacity) return CoreError::nameTooLong;
    out.text[n] = '\0';
    length = static_cast<size_t>(n);
    return Status::success();
}

// substr stops at the end of a shorter text, so "/tm" simply compares unequal to "/tmp/".
bool startsWith(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

// /proc, /sys and /dev are refused, /dev/shm/ allowed.
bool onSpecialFileSystem(std::string_view path) noexcept {
    // Tested first because /dev/shm/ also begins with /dev/. The trailing slashes keep a name such
    // as /device/x from matching.
    if (startsWith(path, "/dev/shm/")) return false;
    return startsWith(path, "/proc/") || startsWith(path, "/sys/") || startsWith(path, "/dev/");
}

// The checks shared by the file media: a path that is no special file before it is opened, open
// without blocking, a regular file, a real path outside the special file systems.
struct OpenedFile {
    OwnedDescriptor descriptor;
    // Describes the opened file as fstat saw it; readContents takes the size from it and
    // deleteTemporaryFile the device and inode.
    struct stat status {};
    PathText real;
    size_t realLength = 0;
    std::string_view realPath() const noexcept { return {real.text, realLength}; }
};

// Each failure returns invalidData, and the particular cause appears only in the log. The file
// system check runs twice, on the resolved name before opening and on the descriptor's real path
// afterwards, because the name may lead elsewhere by the time it is opened.
Status openRegular(std::string_view path, OpenedFile& file) noexcept {
    PathText text;
    if (path.empty()) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "empty image file path");
        return CoreError::invalidData;
    }
    if (!text.assign(path)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to open image file: ",
                   CoreError::nameTooLong);
        return CoreError::invalidData;
    }
    // Opening a device can act on it or wait for it: resolve the path without opening it first.
    char resolved[PATH_MAX];
    if (::realpath(text.text, resolved) == nullptr) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to open image file: ",
                   errorOf(errno));
        return CoreError::invalidData;
    }
    if (onSpecialFileSystem(resolved)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "failed to validate image file path: ", CoreError::invalidData);
        return CoreError::invalidData;
    }
    // O_NONBLOCK keeps a FIFO without a writer from stalling the open, O_NOCTTY keeps a terminal
    // device from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    file.descriptor = OwnedDescriptor(::open(text.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.descriptor) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to open image file: ",
                   errorOf(errno));
        return CoreError::invalidData;
    }
    // Asks the descriptor and not the path, so the answer is about the very file that will be
    // read.
    if (::fstat(file.descriptor.get(), &file.status) != 0) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to stat file: ",
                   errorOf(errno));
        return CoreError::invalidData;
    }
    if (!S_ISREG(file.status.st_mode)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "file is not a regular file kind=", kindName(file.status.st_mode));
        return CoreError::invalidData;
    }
    if (Status status = realPathOf(file.descriptor.get(), file.real, file.realLength); !status) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "failed to validate image file path: ", status.error());
        return CoreError::invalidData;
    }
    if (onSpecialFileSystem(file.realPath())) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "failed to validate image file path: ", CoreError::invalidData);
        return CoreError::invalidData;
    }
    return Status::success();
}

// Reads length bytes at offset with pread into the loading image; EndOfStream when the file
// ends first.
Status readExactly(int fd, LoadingImage& loading, Allocator& allocator, uint64_t offset,
                   uint64_t length) noexcept {
    // Space is reserved before loading.buffer is used, as growing may move the buffer.
    // bufferLength rises only after the last byte has arrived, so a failed read does not count
    // partial data.
    if (Status status = ImageBytes::reserve(loading, allocator, loading.bufferLength + length); !status) {
        return status;
    }
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, loading.buffer + loading.bufferLength + done, length - done,
                                  static_cast<off_t>(offset + done));
        // A read interrupted by a signal is simply repeated; done has not changed.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errorOf(errno);
        if (n == 0) return CoreError::endOfStream;
        done += static_cast<uint64_t>(n);
    }
    loading.bufferLength += length;
    return Status::success();
}

// The bytes read into scratch become the loading image's data; on a failed read they are freed
// and the failure is InvalidData, or OutOfMemory when memory ran out.
Status handOver(LoadingImage& scratch, LoadingImage& loading, Allocator& allocator, Status read) noexcept {
    // The read has already run when this is entered, as it is evaluated as an argument or passed
    // in as a status. On success the buffer's ownership passes to loading, so scratch must not be
    // released as well.
    if (!read) {
        ImageBytes::release(scratch, allocator);
        return read.error() == CoreError::outOfMemory ? read : Status(CoreError::invalidData);
    }
    ImageBytes::replace(loading, allocator, scratch.buffer, scratch.bufferLength, scratch.bufferCapacity);
    return Status::success();
}

// Steps shared by the file and temporary-file media once the file passed its checks.
Status readContents(const OpenedFile& file, LoadingImage& loading, Allocator& allocator,
                    const Transmission& transmission, uint64_t encodedByteBudget) noexcept {
    LoadingImage scratch;
    Status status;
    const uint32_t size = transmission.size;
    const uint32_t offset = transmission.offset;
    // With a size, the file must supply exactly that many bytes: offset 100 and size 50 need bytes
    // 100 to 149, and a file that ends sooner is refused as invalidData.
    if (size != 0) {
        if (size > KittyLimits::maxImageBytes) return CoreError::invalidData;
        status = readExactly(file.descriptor.get(), scratch, allocator, offset, size);
        if (!status) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to read image file: ",
                       status.error());
        }
    } else {
        // To the end of the file or the format's limit, always below the byte limit; one
        // block for what the file holds now, growing by half again if it grows.
        const uint64_t limit = unsizedReadLimit(transmission, encodedByteBudget);
        // An offset past the end of the file gives 0 present bytes instead of an unsigned wrap.
        const auto fileSize = static_cast<uint64_t>(file.status.st_size);
        const uint64_t present = fileSize > offset ? fileSize - offset : 0;
        uint64_t at = offset;
        // A 10 by 10 raw image at 4 bytes per pixel has a limit of 401. A 400-byte file asks for
        // 401, and the next read finds the end; a 500-byte file is cut at the limit, and the extra
        // byte shows that it is too long. A limit of 0 skips the loop and hands over no bytes.
        while (scratch.bufferLength < limit) {
            // A file of 1000 bytes first asks for 1001. If the loop comes round with 1000 bytes
            // read, the next wish is 1000 + 500 + 128 = 1628, before the limits are applied. The
            // added 128 keeps the steps useful while little has been read.
            const uint64_t grown = scratch.bufferCapacity == 0
                                       ? present + 1
                                       : scratch.bufferLength + scratch.bufferLength / 2 + 128;
            const uint64_t want = std::min({grown, limit, KittyLimits::maxImageBytes});
            if (status = ImageBytes::reserve(scratch, allocator, want); !status) break;
            const ssize_t n = ::pread(file.descriptor.get(), scratch.buffer + scratch.bufferLength,
                                      scratch.bufferCapacity - scratch.bufferLength,
                                      static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                status = errorOf(errno);
                logMessage(LogLevel::warning, LogScope::kittyGraphics,
                           "failed to read image file: ", status.error());
                break;
            }
            if (n == 0) break;
            scratch.bufferLength += static_cast<uint64_t>(n);
            at += static_cast<uint64_t>(n);
        }
        // Reaching the byte limit leaves open whether the file goes on, so even exactly
        // 419,430,400 bytes are refused.
        if (status && scratch.bufferLength >= KittyLimits::maxImageBytes) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to read image file: null");
            status = CoreError::invalidData;
        }
    }
    return handOver(scratch, loading, allocator, status);
}

// Whether the real path lies in one of the temporary folders; the rule's "not named correctly"
// answers for the folders themselves.
Status checkTemporaryFolder(std::string_view path, std::string_view configured) noexcept {
    if (path == "/tmp" || path == "/dev/shm" || path == "/private/tmp") {
        return CoreError::temporaryFileNotNamedCorrectly;
    }
    // The prefixes end in a slash so that /tmpfile does not count as lying in /tmp. An empty
    // configured folder matches nothing in liesUnder.
    if (startsWith(path, "/tmp/") || startsWith(path, "/dev/shm/") ||
        liesUnder(path, configured) || startsWith(path, "/private/tmp/")) {
        return Status::success();
    }
    PathText folder;
    if (configured.empty() || !folder.assign(configured)) {
        return CoreError::temporaryFileNotInTempDir;
    }
    // The file's path is already resolved, but the configured folder may go through a symbolic
    // link. If /var/t links to /data/t, the path /data/t/x fails the plain comparison and matches
    // only once the folder is resolved too.
    char resolved[PATH_MAX];
    if (::realpath(folder.text, resolved) == nullptr ||
        !liesUnder(path, std::string_view(resolved))) {
        return CoreError::temporaryFileNotInTempDir;
    }
    return Status::success();
}

// The folder of a checked real path, held open so that the file is deleted from that very
// folder: its own real path must still be the checked one.
struct CheckedFolder {
    OwnedDescriptor descriptor;
    // A view into the path given to open, so the OpenedFile holding that text must outlive this
    // object.
    std::string_view name;  // the file's last component

    bool open(std::string_view realPath) noexcept {
        const size_t slash = realPath.rfind('/');
        if (slash == std::string_view::npos) return false;
        name = realPath.substr(slash + 1);
        // "/tmp/a" splits into "/tmp" and "a". For "/a" the part before the slash would be empty,
        // so the root is named outright.
        const std::string_view folder = slash == 0 ? std::string_view("/") : realPath.substr(0, slash);
        PathText text;
        if (!text.assign(folder)) return false;
        // O_NOFOLLOW refuses a symbolic link only as the last component; comparing the
        // descriptor's real path afterwards also notices one further up.
        descriptor = OwnedDescriptor(::open(text.text, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!descriptor) return false;
        PathText actual;
        size_t length = 0;
        return realPathOf(descriptor.get(), actual, length) && std::string_view(actual.text, length) == folder;
    }
};

// Removes the entry only if it still has the device and inode of the file that was opened. A
// failure is just logged, so the read result stands either way.
void deleteTemporaryFile(const CheckedFolder& folder, const OpenedFile& file) noexcept {
    PathText name;
    struct stat now {};
    Status status;
    if (!folder.descriptor || !name.assign(folder.name)) {
        status = CoreError::accessDenied;
    } else if (::fstatat(folder.descriptor.get(), name.text, &now, AT_SYMLINK_NOFOLLOW) != 0) {
        // AT_SYMLINK_NOFOLLOW looks at the entry itself, so a link put in the file's place is seen
        // as a link and kept.
        status = errorOf(errno);
    } else if (!S_ISREG(now.st_mode) || now.st_dev != file.status.st_dev ||
               now.st_ino != file.status.st_ino) {
        status = CoreError::accessDenied;  // something else stands there now
    } else if (::unlinkat(folder.descriptor.get(), name.text, 0) != 0) {
        status = errorOf(errno);
    }
    if (!status) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to delete temporary file: ",
                   status.error());
    }
}

// Accepts "x" and "/x" but not "/a/b", "." or "..". An embedded NUL is refused because the C call
// would see only the part before it.
bool validSharedMemoryName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 255 || name == "/" || name.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::string_view component = name[0] == '/' ? name.substr(1) : name;
    return !component.empty() && component != "." && component != ".." &&
           component.find('/') == std::string_view::npos;
}

}  // namespace

// "/tmp/a" lies under "/tmp" and under "/tmp/", while "/tmpx" does not lie under "/tmp". A path
// equal to the folder counts as under it, and that test comes first so that the index into path
// stays in range.
bool liesUnder(std::string_view path, std::string_view folder) noexcept {
    if (folder.empty() || folder.size() > path.size() || !startsWith(path, folder)) return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// A raw 100 by 50 image at 4 bytes per pixel gives 20,000 + 1 = 20,001. A format with 0 bytes per
// pixel has no size that follows from its dimensions, so the encoded-byte budget applies, capped
// at the image limit.
uint64_t unsizedReadLimit(const Transmission& transmission, uint64_t encodedByteBudget) noexcept {
    const uint32_t bpp = bytesPerPixel(transmission.format);
    if (bpp == 0) return std::min(encodedByteBudget, KittyLimits::maxImageBytes);
    if (transmission.width > KittyLimits::maxDimension ||
        transmission.height > KittyLimits::maxDimension) {
        return 0;  // the dimensions fail before the bytes matter
    }
    // The first factor is widened so that the product is computed in 64 bits; the dimension check
    // above keeps it small.
    const uint64_t pixels = uint64_t{transmission.width} * transmission.height * bpp;
    return (transmission.compressed ? ::compressBound(pixels) : pixels) + 1;
}

Status readFile(LoadingImage& loading, Allocator& allocator, std::string_view path,
                const Transmission& transmission, uint64_t encodedByteBudget) noexcept {
    OpenedFile file;
    if (Status status = openRegular(path, file); !status) return status;
    return readContents(file, loading, allocator, transmission, encodedByteBudget);
}

// A file failing any check is left in place. Once they have passed, it is deleted even if reading
// its contents fails.
Status readTemporaryFile(LoadingImage& loading, Allocator& allocator, std::string_view path,
                         std::string_view temporaryDirectory, const Transmission& transmission,
                         uint64_t encodedByteBudget) noexcept {
    OpenedFile file;
    if (Status status = openRegular(path, file); !status) return status;
    if (Status status = checkTemporaryFolder(file.realPath(), temporaryDirectory); !status) {
        return status;
    }
    // The marker belongs to the file's own name: a marked folder does not make its files
    // temporary.
    const std::string_view realPath = file.realPath();
    // "/tmp/a-tty-graphics-protocol" is accepted, "/tmp/tty-graphics-protocol/a" is not.
    if (realPath.substr(realPath.rfind('/') + 1).find(temporaryMarker) == std::string_view::npos) {
        return CoreError::temporaryFileNotNamedCorrectly;
    }
    // The folder is opened before the read and held across it, so the later deletion works on this
    // folder even if its path is renamed meanwhile.
    CheckedFolder folder;
    folder.open(realPath);
    const Status status = readContents(file, loading, allocator, transmission, encodedByteBudget);
    deleteTemporaryFile(folder, file);
    return status;
}

Status readSharedMemory(LoadingImage& loading, Allocator& allocator, std::string_view name,
                        const Transmission& transmission) noexcept {
    PathText text;
    if (!validSharedMemoryName(name) || !text.assign(name)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "invalid shared memory name");
        return CoreError::invalidData;
    }
    // A FIFO named like an object must not block the reader in open.
    const OwnedDescriptor object(::shm_open(text.text, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0));
    if (!object) {
        // errno is taken before logging can change it. ENOENT is logged as ".NOENT", and an error
        // without a name as ".UNKNOWN".
        const char* symbol = strerrorname_np(errno);
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "unable to open shared memory ", name,
                   ": .", std::string_view(symbol != nullptr && symbol[0] == 'E' ? symbol + 1 : "UNKNOWN"));
        return CoreError::invalidData;
    }
    struct stat status {};
    if (::fstat(object.get(), &status) != 0) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "unable to fstat shared memory ", name,
                   ": ", errorOf(errno));
        return CoreError::invalidData;
    }
    if (!S_ISREG(status.st_mode)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "unable to fstat shared memory ", name,
                   ": ", CoreError::notRegularFile);
        return CoreError::invalidData;
    }
    // From here the object is removed whatever happens.
    struct Unlink {
        const char* name;
        // Runs on every return below, including the size and dimension refusals, while objects
        // refused above are kept. The name points into text, which is declared earlier and so
        // outlives this guard.
        ~Unlink() { ::shm_unlink(name); }
    } unlink{text.text};
    const auto objectSize = static_cast<uint64_t>(status.st_size);
    if (objectSize == 0) return CoreError::invalidData;

    uint64_t expected = 0;
    const uint32_t bpp = bytesPerPixel(transmission.format);
    if (bpp != 0) {
        if (transmission.width > KittyLimits::maxDimension ||
            transmission.height > KittyLimits::maxDimension) {
            return CoreError::dimensionsTooLarge;
        }
        expected = uint64_t{transmission.width} * transmission.height * bpp;
    }
    // Checked before the subtraction, which would otherwise wrap for an offset past the end.
    if (transmission.offset > objectSize) return CoreError::invalidData;
    const uint64_t available = objectSize - transmission.offset;
    // A given size wins. Compressed data and formats without a fixed pixel size take all that
    // remains, since their length cannot be worked out. Raw pixels take just what the dimensions
    // need, so a 10 by 10 image at 4 bytes per pixel reads 400 bytes of a 4096-byte object.
    const uint64_t length = transmission.size != 0 ? transmission.size
                            : (transmission.compressed || bpp == 0) ? available
                                                                     : expected;
    // The whole window must lie in the object: 400 bytes wanted with 300 available is refused
    // before any buffer is reserved.
    if (length > KittyLimits::maxImageBytes || length > available) return CoreError::invalidData;

    LoadingImage scratch;
    // A short read (the object shrank under the reader) is invalid data.
    return handOver(scratch, loading, allocator,
                    readExactly(object.get(), scratch, allocator, transmission.offset, length));
}

}  // namespace zaririrovi::TransmissionMedia
