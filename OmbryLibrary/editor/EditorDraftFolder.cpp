// The draft folder's preparation, lock, privacy checks, listing, bounded reads and pending writes.
#include "OmbryLibrary/editor/EditorDraftFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "OmbryLibrary/editor/EditorDraftStore.h"
#include "OmbryLibrary/process/BoundedRead.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary {
namespace {

using Store = EditorDraftStore;
using Failure = EditorDraftFailure;
using Case = EditorDraftFailureCase;

constexpr mode_t privateFileMode = 0600;

bool isAcceptedName(std::string_view name) {
    return name == Store::lockName || name.ends_with(Store::draftSuffix) ||
           name.starts_with(Store::pendingPrefix);
}

OmbryCommon::OwnedDescriptor openFolder(const std::filesystem::path& directory) {
    OmbryCommon::OwnedDescriptor folder(
        ::open(directory.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!folder) throw Failure(Case::unsafeLocation);
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0 || !OmbryCommon::isPrivateFolder(status))
        throw Failure(Case::unsafeLocation);
    return folder;
}

}  // namespace

void verifyPrivateDraftFile(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::getuid() || status.st_nlink != 1 || (status.st_mode & 077) != 0)
        throw Failure(Case::unsafeLocation);
}

void prepareEditorDraftFolder(const std::filesystem::path& directory) {
    if (const int error = OmbryCommon::makePrivateFolders(directory))
        throw std::system_error(error, std::generic_category(),
                                "Could not create the recovery folder");
    openFolder(directory);
}

std::vector<std::string> editorDraftFolderNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

LockedEditorDraftFolder::LockedEditorDraftFolder(const std::filesystem::path& directory) {
    prepareEditorDraftFolder(directory);
    folder_ = openFolder(directory);
    lock_ = OmbryCommon::OwnedDescriptor(
        ::openat(folder_.get(), std::string(Store::lockName).c_str(),
                 O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CREAT | O_CLOEXEC, privateFileMode));
    if (!lock_) throw Failure(Case::unsafeLocation);
    verifyPrivateDraftFile(lock_.get());
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) throw Failure(Case::busy);
}

LockedEditorDraftFolder::~LockedEditorDraftFolder() {
    if (lock_) ::flock(lock_.get(), LOCK_UN);
}

std::vector<std::string> LockedEditorDraftFolder::listEntries() const {
    std::vector<std::string> names;
    const auto all = editorDraftFolderNames(std::filesystem::path("/proc/self/fd") /
                                            std::to_string(folder_.get()));
    if (all.size() > Store::maximumListedNames) throw Failure(Case::quota);
    for (const auto& name : all) {
        if (!isAcceptedName(name)) throw Failure(Case::invalidDraft);
        if (name != Store::lockName) names.push_back(name);
    }
    return names;
}

std::vector<std::uint8_t> LockedEditorDraftFolder::readEntry(const std::string& name) const {
    const OmbryCommon::OwnedDescriptor file(
        ::openat(folder_.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) throw Failure(Case::unsafeLocation);
    verifyPrivateDraftFile(file.get());
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || status.st_size < 0 ||
        std::uint64_t(status.st_size) > Store::maximumDraftBytes)
        throw Failure(Case::quota);
    return readWithinLimit(
        file.get(), Store::maximumDraftBytes, std::size_t(status.st_size), Store::readChunkBytes,
        [] { throw Failure(Case::quota); }, [](int error) { throw Failure::io(error); });
}

void LockedEditorDraftFolder::writeReplacing(std::span<const std::uint8_t> bytes,
                                             const std::string& pending,
                                             const std::string& target) const {
    OmbryCommon::OwnedDescriptor file(::openat(folder_.get(), pending.c_str(),
                                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                               privateFileMode));
    if (!file) throw Failure::io(errno);
    const auto failWith = [&](int error) {
        file.reset();
        unlink(pending);
        throw Failure::io(error);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) failWith(put < 0 ? errno : EIO);
        done += std::size_t(put);
    }
    if (::fsync(file.get()) != 0) failWith(errno);
    if (::renameat(folder_.get(), pending.c_str(), folder_.get(), target.c_str()) != 0)
        failWith(errno);
    // The new draft is in place even when the folder flush fails.
    sync();
}

int LockedEditorDraftFolder::unlink(const std::string& name) const {
    return ::unlinkat(folder_.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

void LockedEditorDraftFolder::sync() const {
    if (::fsync(folder_.get()) != 0) throw Failure::io(errno);
}

}  // namespace OmbryLibrary
