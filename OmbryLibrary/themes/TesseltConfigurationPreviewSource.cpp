// The bounded read of a foreign file: regular, not followed through a last symbolic link, never
// blocking, never more than the size limit whatever the file system says.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

// Opens the path once and then asks the open descriptor for type and size, so that the checks and
// the reads concern the same file even if the path is replaced in between. The bytes are gathered
// in chunks until end of file.
std::vector<std::uint8_t> TesseltConfigurationPreview::readSource(
    const std::filesystem::path& path) {
    using Case = FailureCase;
    const std::string& name = path.native();
    // c_str() would end at an embedded NUL, and a different, shorter path would be opened.
    if (name.empty() || name.find('\0') != std::string::npos) throw Failure(Case::unreadable);
    OmbryCommon::OwnedDescriptor file(
        ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) throw Failure(Case::unreadable);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw Failure(Case::unreadable);
    if (!S_ISREG(status.st_mode)) throw Failure(Case::notRegular);
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maximumSourceBytes)
        throw Failure(Case::tooLarge);

    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[readChunkBytes];
    for (;;) {
        // At most one byte past the limit is asked for, and never zero. A file of exactly 131072
        // bytes gets a last one-byte read that returns 0, while one that grew after fstat yields
        // byte 131073 and fails.
        const std::size_t wanted = std::min(readChunkBytes, maximumSourceBytes + 1 - bytes.size());
        const ssize_t got = ::read(file.get(), chunk, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Failure(Case::unreadable);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maximumSourceBytes) throw Failure(Case::tooLarge);
    }
    return bytes;
}

}  // namespace OmbryLibrary
