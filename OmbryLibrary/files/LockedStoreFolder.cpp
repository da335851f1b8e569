// A store folder's lock, privacy checks, bounded reads and staged writes.
#include "OmbryLibrary/files/LockedStoreFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "OmbryLibrary/process/BoundedRead.h"
#include "common/ExtendedACL.h"

namespace OmbryLibrary {

// rules_ is set before anything is opened, because each failed check below goes through fail(),
// which calls rules_.raise.
LockedStoreFolder::LockedStoreFolder(const std::filesystem::path& directory,
                                     const StoreFolderRules& rules)
    : rules_(rules) {
    folder_ = OmbryCommon::OwnedDescriptor(
        ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder_) fail(StoreFolderFault::unsafeLocation);
    verifiedPrivate(folder_.get(), S_IFDIR);
    // The lock file is opened relative to the held folder, so renaming or replacing the path
    // meanwhile cannot lead to another folder. An existing lock file is reused, which is why its
    // privacy is checked before it is locked.
    lock_ = OmbryCommon::OwnedDescriptor(
        ::openat(folder_.get(), std::string(rules_.lockName).c_str(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, fileMode));
    if (!lock_) fail(StoreFolderFault::unsafeLocation);
    verifiedPrivate(lock_.get(), S_IFREG);
    // An flock belongs to the open file, not to the process: a second LockedStoreFolder on the
    // same folder is refused as busy even within one program.
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || rules_.everyLockFailureIsBusy) fail(StoreFolderFault::busy);
        fail(StoreFolderFault::io, errno);
    }
}

LockedStoreFolder::~LockedStoreFolder() {
    // Unlocking explicitly frees the lock even when a forked child still holds a copy of the
    // descriptor; closing alone would leave it held until that copy is closed too.
    if (lock_) ::flock(lock_.get(), LOCK_UN);
}

// Callers rely on this never returning: the code after each check assumes that the check passed.
void LockedStoreFolder::fail(StoreFolderFault fault, int error) const {
    rules_.raise(fault, error);
    std::abort();  // a raiser that returns breaks the folder's contract
}

// The check reads the open descriptor, not the name, so the file judged is the very one that is
// then read, written or locked.
struct stat LockedStoreFolder::verifiedPrivate(int descriptor, mode_t expectedType) const {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) fail(StoreFolderFault::unsafeLocation);
    // Any group or other bit refuses: 0640 & 077 leaves 040, while 0600 & 077 leaves 0.
    if ((status.st_mode & S_IFMT) != expectedType || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0)
        fail(StoreFolderFault::unsafeLocation);
    // A second hard link would keep the contents reachable under another name. Folders are exempt,
    // since their link count may exceed one by nature.
    if (expectedType == S_IFREG && status.st_nlink != 1) fail(StoreFolderFault::unsafeLocation);
    if (rules_.refusesExtendedACLs && !OmbryCommon::hasNoExtendedACL(descriptor))
        fail(StoreFolderFault::unsafeLocation);
    return status;
}

OmbryCommon::OwnedDescriptor LockedStoreFolder::openEntry(const std::string& name) const {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the type check
    // that follows in the callers refuses it.
    OmbryCommon::OwnedDescriptor file(
        ::openat(folder_.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        // Absence alone is an ordinary result; a link, for example, fails with ELOOP and counts as
        // unsafe.
        if (errno == ENOENT) return {};
        fail(StoreFolderFault::unsafeLocation);
    }
    return file;
}

std::optional<std::vector<std::uint8_t>> LockedStoreFolder::readEntry(const std::string& name,
                                                                      std::size_t byteLimit) const {
    const auto file = openEntry(name);
    if (!file) return std::nullopt;
    const struct stat status = verifiedPrivate(file.get(), S_IFREG);
    // The sign is tested before the cast, which would turn a negative size into a huge one. The
    // file may still grow after this, so the limit is also passed to the read.
    if (status.st_size < 0 || std::uint64_t(status.st_size) > byteLimit)
        fail(StoreFolderFault::tooLarge);
    return readWithinLimit(
        file.get(), byteLimit, std::size_t(status.st_size), rules_.readChunkBytes,
        [this] { fail(StoreFolderFault::tooLarge); },
        [this](int error) { fail(StoreFolderFault::io, error); });
}

off_t LockedStoreFolder::privateEntrySize(const std::string& name) const {
    const auto file = openEntry(name);
    if (!file) fail(StoreFolderFault::unsafeLocation);
    return verifiedPrivate(file.get(), S_IFREG).st_size;
}

void LockedStoreFolder::writeStaged(std::span<const std::uint8_t> bytes, const std::string& stage,
                                    const std::string& target, Placement placement) const {
    // O_EXCL refuses a leftover stage instead of writing into it. This failure is raised before
    // the try, so a file that this call did not make is not removed.
    OmbryCommon::OwnedDescriptor file(::openat(folder_.get(), stage.c_str(),
                                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                               fileMode));
    if (!file) fail(StoreFolderFault::io, errno);
    try {
        verifiedPrivate(file.get(), S_IFREG);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR) continue;
            // write() may take fewer bytes than asked, hence the loop. A result of 0 sets no
            // errno, so EIO is reported.
            if (put <= 0) fail(StoreFolderFault::io, put < 0 ? errno : EIO);
            done += std::size_t(put);
        }
        // The contents are flushed before the rename; otherwise a crash could leave the target's
        // name on incomplete data.
        if (::fsync(file.get()) != 0) fail(StoreFolderFault::io, errno);
        const int error = placement == Placement::exclusive ? renameExclusively(stage, target)
                                                            : renameReplacing(stage, target);
        if (error != 0) fail(StoreFolderFault::io, error);
    } catch (...) {
        file.reset();
        // The result is ignored so that the first failure is the one rethrown.
        unlink(stage);
        throw;
    }
    // This stands outside the try because the stage has already become the target, and there is
    // nothing left to remove.
    sync();
}

int LockedStoreFolder::renameExclusively(const std::string& from, const std::string& to) const {
    if (::renameat2(folder_.get(), from.c_str(), folder_.get(), to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that refuses the flag: a new link fails when the target exists.
    if (::linkat(folder_.get(), from.c_str(), folder_.get(), to.c_str(), 0) != 0) return errno;
    return unlink(from);
}

// The replacement is atomic: a reader opening the target finds either the old file or the new one.
int LockedStoreFolder::renameReplacing(const std::string& from, const std::string& to) const {
    return ::renameat(folder_.get(), from.c_str(), folder_.get(), to.c_str()) == 0 ? 0 : errno;
}

int LockedStoreFolder::unlink(const std::string& name) const {
    return ::unlinkat(folder_.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

// renameExclusively() and unlink() do not flush by themselves; a caller that needs their change to
// survive a crash calls this afterwards.
void LockedStoreFolder::sync() const {
    if (::fsync(folder_.get()) != 0) fail(StoreFolderFault::io, errno);
}

}  // namespace OmbryLibrary
