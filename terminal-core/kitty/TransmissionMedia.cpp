#include "kitty/TransmissionMedia.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/CoreLog.h"
#include "kitty/ImageBytes.h"
#include "kitty/KittyLimits.h"

namespace zaririrovi::TransmissionMedia {

namespace {

constexpr size_t pathCapacity = 1024;
constexpr std::string_view temporaryMarker = "tty-graphics-protocol";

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

// A descriptor closed on every exit.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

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
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, out.text, pathCapacity);
    if (n < 0) return errorOf(errno);
    if (static_cast<size_t>(n) >= pathCapacity) return CoreError::nameTooLong;
    out.text[n] = '\0';
    length = static_cast<size_t>(n);
    return Status::success();
}

bool startsWith(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

// /proc, /sys and /dev are refused, /dev/shm/ allowed.
bool onSpecialFileSystem(std::string_view path) noexcept {
    if (startsWith(path, "/dev/shm/")) return false;
    return startsWith(path, "/proc/") || startsWith(path, "/sys/") || startsWith(path, "/dev/");
}

// The checks shared by the file media: open without blocking, a regular file, a real path
// outside the special file systems.
struct OpenedFile {
    Descriptor descriptor;
    struct stat status {};
    PathText real;
    size_t realLength = 0;
    std::string_view realPath() const noexcept { return {real.text, realLength}; }
};

Status openRegular(std::string_view path, OpenedFile& file) noexcept {
    PathText text;
    if (!text.assign(path)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to open image file: ",
                   CoreError::nameTooLong);
        return CoreError::invalidData;
    }
    file.descriptor.fd = ::open(text.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.descriptor.fd < 0) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to open image file: ",
                   errorOf(errno));
        return CoreError::invalidData;
    }
    if (::fstat(file.descriptor.fd, &file.status) != 0) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to stat file: ",
                   errorOf(errno));
        return CoreError::invalidData;
    }
    if (!S_ISREG(file.status.st_mode)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics,
                   "file is not a regular file kind=", kindName(file.status.st_mode));
        return CoreError::invalidData;
    }
    if (Status status = realPathOf(file.descriptor.fd, file.real, file.realLength); !status) {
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
    if (Status status = ImageBytes::reserve(loading, allocator, loading.bufferLength + length); !status) {
        return status;
    }
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, loading.buffer + loading.bufferLength + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errorOf(errno);
        if (n == 0) return CoreError::endOfStream;
        done += static_cast<uint64_t>(n);
    }
    loading.bufferLength += length;
    return Status::success();
}

// Steps shared by the file and temporary-file media once the file passed its checks.
Status readContents(const OpenedFile& file, LoadingImage& loading, Allocator& allocator,
                    uint32_t size, uint32_t offset) noexcept {
    LoadingImage scratch;
    Status status;
    if (size != 0) {
        if (size > KittyLimits::maxImageBytes) return CoreError::invalidData;
        status = readExactly(file.descriptor.fd, scratch, allocator, offset, size);
        if (!status) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to read image file: ",
                       status.error());
        }
    } else {
        // To the end of the file, growing by half again, always below the limit.
        uint64_t at = offset;
        while (true) {
            if (scratch.bufferLength >= KittyLimits::maxImageBytes) {
                logMessage(LogLevel::warning, LogScope::kittyGraphics,
                           "failed to read image file: null");
                status = CoreError::invalidData;
                break;
            }
            const uint64_t want = std::min<uint64_t>(
                scratch.bufferLength + scratch.bufferLength / 2 + 128, KittyLimits::maxImageBytes);
            if (status = ImageBytes::reserve(scratch, allocator, want); !status) break;
            const ssize_t n = ::pread(file.descriptor.fd, scratch.buffer + scratch.bufferLength,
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
    }
    if (!status) {
        ImageBytes::release(scratch, allocator);
        return status.error() == CoreError::outOfMemory ? status : Status(CoreError::invalidData);
    }
    ImageBytes::replace(loading, allocator, scratch.buffer, scratch.bufferLength,
                        scratch.bufferCapacity);
    return Status::success();
}

// Whether the real path lies in one of the temporary folders; the rule's "not named correctly"
// answers for the folders themselves.
Status checkTemporaryFolder(std::string_view path, std::string_view configured) noexcept {
    if (path == "/tmp" || path == "/dev/shm" || path == "/private/tmp") {
        return CoreError::temporaryFileNotNamedCorrectly;
    }
    if (startsWith(path, "/tmp/") || startsWith(path, "/dev/shm/") ||
        liesUnder(path, configured) || startsWith(path, "/private/tmp/")) {
        return Status::success();
    }
    PathText folder;
    if (configured.empty() || !folder.assign(configured)) {
        return CoreError::temporaryFileNotInTempDir;
    }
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
    Descriptor descriptor;
    std::string_view name;  // the file's last component

    bool open(std::string_view realPath) noexcept {
        const size_t slash = realPath.rfind('/');
        if (slash == std::string_view::npos) return false;
        name = realPath.substr(slash + 1);
        const std::string_view folder = slash == 0 ? std::string_view("/") : realPath.substr(0, slash);
        PathText text;
        if (!text.assign(folder)) return false;
        descriptor.fd = ::open(text.text, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor.fd < 0) return false;
        PathText actual;
        size_t length = 0;
        return realPathOf(descriptor.fd, actual, length) && std::string_view(actual.text, length) == folder;
    }
};

void deleteTemporaryFile(const CheckedFolder& folder, const OpenedFile& file) noexcept {
    PathText name;
    struct stat now {};
    Status status;
    if (folder.descriptor.fd < 0 || !name.assign(folder.name)) {
        status = CoreError::accessDenied;
    } else if (::fstatat(folder.descriptor.fd, name.text, &now, AT_SYMLINK_NOFOLLOW) != 0) {
        status = errorOf(errno);
    } else if (!S_ISREG(now.st_mode) || now.st_dev != file.status.st_dev ||
               now.st_ino != file.status.st_ino) {
        status = CoreError::accessDenied;  // something else stands there now
    } else if (::unlinkat(folder.descriptor.fd, name.text, 0) != 0) {
        status = errorOf(errno);
    }
    if (!status) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to delete temporary file: ",
                   status.error());
    }
}

bool validSharedMemoryName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 255 || name == "/" || name.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::string_view component = name[0] == '/' ? name.substr(1) : name;
    return !component.empty() && component != "." && component != ".." &&
           component.find('/') == std::string_view::npos;
}

}  // namespace

bool liesUnder(std::string_view path, std::string_view folder) noexcept {
    if (folder.empty() || folder.size() > path.size() || !startsWith(path, folder)) return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

Status readFile(LoadingImage& loading, Allocator& allocator, std::string_view path, uint32_t size,
                uint32_t offset) noexcept {
    OpenedFile file;
    if (Status status = openRegular(path, file); !status) return status;
    return readContents(file, loading, allocator, size, offset);
}

Status readTemporaryFile(LoadingImage& loading, Allocator& allocator, std::string_view path,
                         std::string_view temporaryDirectory, uint32_t size,
                         uint32_t offset) noexcept {
    OpenedFile file;
    if (Status status = openRegular(path, file); !status) return status;
    if (Status status = checkTemporaryFolder(file.realPath(), temporaryDirectory); !status) {
        return status;
    }
    if (file.realPath().find(temporaryMarker) == std::string_view::npos) {
        return CoreError::temporaryFileNotNamedCorrectly;
    }
    CheckedFolder folder;
    folder.open(file.realPath());
    const Status status = readContents(file, loading, allocator, size, offset);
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
    Descriptor object;
    object.fd = ::shm_open(text.text, O_RDONLY, 0);
    if (object.fd < 0) {
        const char* symbol = strerrorname_np(errno);
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "unable to open shared memory ", name,
                   ": .", std::string_view(symbol != nullptr && symbol[0] == 'E' ? symbol + 1 : "UNKNOWN"));
        return CoreError::invalidData;
    }
    struct stat status {};
    if (::fstat(object.fd, &status) != 0) {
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
    if (transmission.offset > objectSize) return CoreError::invalidData;
    const uint64_t available = objectSize - transmission.offset;
    const uint64_t length = transmission.size != 0 ? transmission.size
                            : (transmission.compressed || bpp == 0) ? available
                                                                     : expected;
    if (length > KittyLimits::maxImageBytes || length > available) return CoreError::invalidData;

    LoadingImage scratch;
    const Status read = readExactly(object.fd, scratch, allocator, transmission.offset, length);
    if (!read) {
        ImageBytes::release(scratch, allocator);
        // The object shrank under the reader: the promised bytes are not there.
        return read.error() == CoreError::outOfMemory ? read : Status(CoreError::invalidData);
    }
    ImageBytes::replace(loading, allocator, scratch.buffer, scratch.bufferLength,
                        scratch.bufferCapacity);
    return Status::success();
}

}  // namespace zaririrovi::TransmissionMedia
