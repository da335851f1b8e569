// Private folder and file checks on open descriptors.
#include "app/profile/PrivatePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/ExtendedACL.h"
#include "common/OwnedDescriptor.h"

namespace Ombry::PrivatePath {
namespace {

bool ownedAndClosed(const struct stat& status) {
    return status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

bool isPrivateFolder(const std::filesystem::path& folder) {
    OmbryCommon::OwnedDescriptor d{
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (d.get() < 0) return false;
    struct stat status {};
    if (::fstat(d.get(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    return ownedAndClosed(status) && OmbryCommon::hasNoExtendedACL(d.get());
}

std::optional<std::vector<unsigned char>> readPrivateFile(const std::filesystem::path& file,
                                                          std::size_t limit) {
    OmbryCommon::OwnedDescriptor d{
        ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
    if (d.get() < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(d.get(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || !ownedAndClosed(status) ||
        static_cast<std::size_t>(status.st_size) > limit || !OmbryCommon::hasNoExtendedACL(d.get()))
        return std::nullopt;
    std::vector<unsigned char> bytes(limit + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) return std::nullopt;  // the file grew past the limit
        ssize_t got = ::read(d.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace Ombry::PrivatePath
