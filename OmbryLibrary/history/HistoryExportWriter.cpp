// The owner-only writer: a private folder beside the destination, a flushed 0600 payload with no
// extended ACL, a second inspection and the exclusive or replacing rename, and the clean-up.
#include <acl/libacl.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "OmbryLibrary/files/EditorDocument.h"
#include "OmbryLibrary/history/HistoryExport.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary::HistoryExport {
namespace {

using DocumentFailure = EditorDocument::Failure;
using DocumentCase = EditorDocumentFailureCase;

constexpr mode_t folderMode = 0700;
constexpr mode_t payloadMode = 0600;
constexpr const char* payloadName = "payload";
constexpr const char* defaultACLName = "system.posix_acl_default";

[[noreturn]] void throwIO(int error) {
    throw DocumentFailure(DocumentCase::io, error);
}

// An ACL made from mode bits alone, released on every path.
class ModeACL final {
  public:
    explicit ModeACL(mode_t mode) : acl_(::acl_from_mode(mode)) {
        if (!acl_) throwIO(errno);
    }
    ~ModeACL() { ::acl_free(acl_); }
    ModeACL(const ModeACL&) = delete;
    ModeACL& operator=(const ModeACL&) = delete;
    acl_t get() const { return acl_; }

  private:
    acl_t acl_;
};

// Sets the mode and replaces the access ACL with the mode alone (a filesystem without ACLs has
// nothing to replace), drops a folder's default ACL, and proves no extended entry is left.
void makeOwnerOnly(int fd, mode_t mode, bool folder) {
    if (::fchmod(fd, mode) != 0) throwIO(errno);
    const ModeACL bare(mode);
    if (::acl_set_fd(fd, bare.get()) != 0 && errno != ENOTSUP) throwIO(errno);
    if (folder && ::fremovexattr(fd, defaultACLName) != 0 && errno != ENODATA && errno != ENOTSUP)
        throwIO(errno);
    const int extended = ::acl_extended_fd(fd);
    if (extended < 0 && errno != ENOTSUP) throwIO(errno);
    if (extended > 0) throwIO(EPERM);
}

void writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throwIO(put < 0 ? errno : EIO);
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0) throwIO(errno);
}

// The destination with its folder's links resolved and its own name kept, and the opener's look
// at it. A link as the last component is never followed.
struct Inspection {
    std::filesystem::path path;
    EditorDocument::Revision revision;
};

Inspection inspect(const std::filesystem::path& destination) {
    const auto absolute = std::filesystem::absolute(destination).lexically_normal();
    std::error_code error;
    auto folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    if (error) folder = absolute.parent_path();
    const auto path = folder / absolute.filename();
    const auto document = EditorDocument::open(path);
    auto revision = document.revision();
    if (revision.resolvedPath != path) throw DocumentFailure(DocumentCase::notRegular);
    return {path, std::move(revision)};
}

// Writes of this process never overlap between their second inspection and their rename.
std::mutex& coordination() {
    static std::mutex shared;
    return shared;
}

void syncFolder(const std::filesystem::path& folder) {
    const OmbryCommon::OwnedDescriptor fd(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throwIO(errno);
    if (::fsync(fd.get()) != 0) throwIO(errno);
}

// The private folder and its payload, removed when the write ends however it ends.
class PrivateFolder final {
  public:
    PrivateFolder(const std::filesystem::path& parent, const char* temporaryTemplate) {
        std::string pattern = (parent / temporaryTemplate).string();
        if (!::mkdtemp(pattern.data())) throwIO(errno);
        path_ = pattern;
        try {
            folder_ = OmbryCommon::OwnedDescriptor(
                ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder_) throwIO(errno);
            makeOwnerOnly(folder_.get(), folderMode, true);
        } catch (...) {
            remove();
            throw;
        }
    }
    ~PrivateFolder() { remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    void writePayload(std::string_view data) {
        payload_ = OmbryCommon::OwnedDescriptor(
            ::openat(folder_.get(), payloadName,
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, payloadMode));
        if (!payload_) throwIO(errno);
        makeOwnerOnly(payload_.get(), payloadMode, false);
        writeAll(payload_.get(), data);
    }

    // Moves the payload to the destination: exclusive when nothing was there.
    void renamePayload(const std::filesystem::path& destination, bool exclusive) {
        const unsigned flags = exclusive ? RENAME_NOREPLACE : 0;
        if (::renameat2(folder_.get(), payloadName, AT_FDCWD, destination.c_str(), flags) != 0)
            throwIO(errno);
    }

  private:
    void remove() {
        payload_.reset();
        if (folder_) ::unlinkat(folder_.get(), payloadName, 0);
        folder_.reset();
        ::rmdir(path_.c_str());
    }

    std::filesystem::path path_;
    OmbryCommon::OwnedDescriptor folder_;
    OmbryCommon::OwnedDescriptor payload_;
};

}  // namespace

void writeOwnerOnly(std::string_view data, const std::filesystem::path& destination,
                    const char* temporaryTemplate) {
    writeOwnerOnly(data, destination, temporaryTemplate, [] {});
}

void writeOwnerOnly(std::string_view data, const std::filesystem::path& destination,
                    const char* temporaryTemplate,
                    const std::function<void()>& beforeSecondInspection) {
    const Inspection first = inspect(destination);
    PrivateFolder folder(first.path.parent_path(), temporaryTemplate);
    folder.writePayload(data);
    beforeSecondInspection();

    const std::lock_guard coordinated(coordination());
    const Inspection second = inspect(first.path);
    if (second.path != first.path || second.revision != first.revision)
        throw DocumentFailure(DocumentCase::changed);
    folder.renamePayload(first.path, !first.revision.inode.has_value());
    syncFolder(first.path.parent_path());
}

void write(std::string_view data, const std::filesystem::path& destination) {
    writeOwnerOnly(data, destination, temporaryTemplate);
}

}  // namespace OmbryLibrary::HistoryExport
