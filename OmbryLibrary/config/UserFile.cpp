/*
 * Examines, reads and creates small files through POSIX calls. Reading trusts the open descriptor
 * and not the path, and counts the bytes itself, so a file that is swapped or grows meanwhile
 * still meets the checks. Creation never overwrites: it either makes a new file or leaves what is
 * there.
 */
#include "OmbryLibrary/config/UserFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "OmbryLibrary/config/ConfigurationFile.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary::UserFile {

namespace {
constexpr std::size_t readChunkBytes = 16384;
}

const char* ReadFailure::what() const noexcept {
    switch (failureCase()) {
        case ReadFailureCase::unreadable:
            return "The file could not be read.";
        case ReadFailureCase::notRegular:
            return "The file is not a regular file.";
        case ReadFailureCase::tooLarge:
            return "The file is too large.";
    }
    return "The file could not be read.";
}

std::optional<Attributes> attributes(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    // The seconds are widened to 64 bits before the multiplication. For example, 2 s and 5 ns give
    // 2000000005.
    return Attributes{
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(status.st_size < 0 ? 0 : status.st_size)};
}

std::string readBounded(const std::filesystem::path& path, std::size_t maximumBytes) {
    using Case = ReadFailureCase;
    // Non-blocking, so a FIFO opens at once (and is refused below) instead of waiting for a writer.
    OmbryCommon::OwnedDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) throw ReadFailure(Case::unreadable);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw ReadFailure(Case::unreadable);
    if (!S_ISREG(status.st_mode)) throw ReadFailure(Case::notRegular);
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maximumBytes)
        throw ReadFailure(Case::tooLarge);
    std::string bytes;
    char chunk[readChunkBytes];
    for (;;) {
        // Asks for at most one byte beyond the limit. With a limit of 65536 and that many bytes
        // held, `wanted` is 1: end of file then means the file fits, and one more byte means it is
        // too large. It never reaches 0, since the loop throws as soon as the limit is passed.
        const std::size_t wanted = std::min(readChunkBytes, maximumBytes + 1 - bytes.size());
        const ssize_t got = ::read(file.get(), chunk, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ReadFailure(Case::unreadable);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        // The file grew while it was read.
        if (bytes.size() > maximumBytes) throw ReadFailure(Case::tooLarge);
    }
    return bytes;
}

bool createIfMissing(const std::filesystem::path& path, std::string_view text, int& error) {
    error = 0;
    struct stat status {};
    // lstat() does not follow links, so even a link that leads nowhere counts as something at the
    // path.
    if (::lstat(path.c_str(), &status) == 0) return false;
    ConfigurationFile::createFolder(path.parent_path());
    OmbryCommon::OwnedDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) {
        // Something appeared between lstat() and open(); O_EXCL leaves it untouched, and the
        // answer is the same as if it had been there from the start.
        if (errno == EEXIST) return false;
        error = errno;
        // True with `error` set means that the creation was tried and failed, so callers must look
        // at `error` too.
        return true;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before unlink() can change it. The partial file has to go, or the
            // next call would take it for an existing one and leave it.
            error = n < 0 ? errno : EIO;
            ::unlink(path.c_str());
            return true;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace OmbryLibrary::UserFile
