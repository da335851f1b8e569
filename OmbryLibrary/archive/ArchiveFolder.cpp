// The archive folder's lock, privacy checks, listing, bounded reads and staged writes.
#include "OmbryLibrary/archive/ArchiveFolder.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "OmbryLibrary/process/BoundedRead.h"
#include "ai-core/base/UUID.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Store = SessionArchiveStore;
using Failure = SessionArchiveStore::Failure;
using Case = SessionArchiveStoreFailureCase;

constexpr mode_t privateFileMode = 0600;

// A name as text: at most maximumNameBytes, invalid UTF-8 replaced.
std::string decodedName(const char* raw) {
    std::string_view bytes(raw);
    if (bytes.size() > Store::maximumNameBytes) bytes = bytes.substr(0, Store::maximumNameBytes);
    std::string out;
    VarekAICore::forEachScalar(bytes,
                               [&](char32_t scalar) { VarekAICore::appendScalar(out, scalar); });
    return out;
}

bool isAcceptedName(const std::string& name) {
    const std::string_view view(name);
    return view == Store::keyCheckName || view.starts_with(Store::stagePrefix) ||
           view.ends_with(Store::archiveSuffix);
}

class OpenDirectory final {
  public:
    explicit OpenDirectory(int descriptor) : stream_(::fdopendir(descriptor)) {
        if (!stream_) {
            const int error = errno;
            ::close(descriptor);
            throw Failure::io(error);
        }
    }
    ~OpenDirectory() { ::closedir(stream_); }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    DIR* get() const { return stream_; }

  private:
    DIR* stream_;
};

}  // namespace

void verifyPrivateArchiveEntry(int descriptor, mode_t expectedType) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) throw Failure(Case::unsafeLocation);
    if ((status.st_mode & S_IFMT) != expectedType || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0)
        throw Failure(Case::unsafeLocation);
    if (expectedType == S_IFREG && status.st_nlink != 1) throw Failure(Case::unsafeLocation);
    const int extended = ::acl_extended_fd(descriptor);
    // A file system without ACLs has no entries to carry.
    if (extended > 0 || (extended < 0 && errno != ENOTSUP)) throw Failure(Case::unsafeLocation);
}

LockedArchiveFolder::LockedArchiveFolder(const std::filesystem::path& directory) {
    folder_ = OmbryCommon::OwnedDescriptor(
        ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder_) throw Failure(Case::unsafeLocation);
    verifyPrivateArchiveEntry(folder_.get(), S_IFDIR);
    lock_ = OmbryCommon::OwnedDescriptor(
        ::openat(folder_.get(), std::string(Store::lockName).c_str(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, privateFileMode));
    if (!lock_) throw Failure(Case::unsafeLocation);
    verifyPrivateArchiveEntry(lock_.get(), S_IFREG);
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) throw Failure(Case::busy);
        throw Failure::io(errno);
    }
}

LockedArchiveFolder::~LockedArchiveFolder() {
    if (lock_) ::flock(lock_.get(), LOCK_UN);
}

std::vector<std::string> LockedArchiveFolder::listEntries() const {
    const int descriptor = ::openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) throw Failure::io(errno);
    const OpenDirectory directory(descriptor);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0) throw Failure::io(errno);
            return names;
        }
        const std::string name = decodedName(entry->d_name);
        if (name == "." || name == ".." || name == Store::lockName) continue;
        if (!isAcceptedName(name)) throw Failure(Case::unsafeLocation);
        if (names.size() == Store::maximumListedNames) throw Failure(Case::quota);
        names.push_back(name);
    }
}

std::optional<std::vector<std::uint8_t>> LockedArchiveFolder::readEntry(
    const std::string& name, std::size_t byteLimit) const {
    const OmbryCommon::OwnedDescriptor file(
        ::openat(folder_.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return std::nullopt;
        throw Failure(Case::unsafeLocation);
    }
    verifyPrivateArchiveEntry(file.get(), S_IFREG);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw Failure::io(errno);
    if (status.st_size < 0 || std::uint64_t(status.st_size) > byteLimit) throw Failure(Case::quota);
    return readWithinLimit(
        file.get(), byteLimit, std::size_t(status.st_size), Store::readChunkBytes,
        [] { throw Failure(Case::quota); }, [](int error) { throw Failure::io(error); });
}

off_t LockedArchiveFolder::privateEntrySize(const std::string& name) const {
    const OmbryCommon::OwnedDescriptor file(
        ::openat(folder_.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) throw Failure(Case::unsafeLocation);
    verifyPrivateArchiveEntry(file.get(), S_IFREG);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw Failure(Case::unsafeLocation);
    return status.st_size;
}

void LockedArchiveFolder::writeStaged(std::span<const std::uint8_t> bytes,
                                      const std::string& target) const {
    const auto stage = newStageName();
    OmbryCommon::OwnedDescriptor file(::openat(folder_.get(), stage.c_str(),
                                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                               privateFileMode));
    if (!file) throw Failure::io(errno);
    try {
        verifyPrivateArchiveEntry(file.get(), S_IFREG);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) throw Failure::io(put < 0 ? errno : EIO);
            done += std::size_t(put);
        }
        if (::fsync(file.get()) != 0) throw Failure::io(errno);
        if (const int error = renameExclusively(stage, target)) throw Failure::io(error);
    } catch (...) {
        file.reset();
        unlink(stage);
        throw;
    }
    sync();
}

int LockedArchiveFolder::renameExclusively(const std::string& from, const std::string& to) const {
    if (::renameat2(folder_.get(), from.c_str(), folder_.get(), to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that refuses the flag: a new link fails when the target exists.
    if (::linkat(folder_.get(), from.c_str(), folder_.get(), to.c_str(), 0) != 0) return errno;
    return unlink(from);
}

int LockedArchiveFolder::unlink(const std::string& name) const {
    return ::unlinkat(folder_.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

void LockedArchiveFolder::sync() const {
    if (::fsync(folder_.get()) != 0) throw Failure::io(errno);
}

std::string LockedArchiveFolder::newStageName() {
    return std::string(Store::stagePrefix) + VarekAICore::UUID::random().text();
}

}  // namespace OmbryLibrary
