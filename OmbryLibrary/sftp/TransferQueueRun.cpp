// One transfer run off the main thread: the download and upload procedures, publishing the
// partial file under the conflict policy, and the local file's size and SHA-256.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "OmbryLibrary/sftp/POSIXFailure.h"
#include "OmbryLibrary/sftp/TransferFailure.h"
#include "OmbryLibrary/sftp/TransferNames.h"
#include "OmbryLibrary/sftp/TransferQueue.h"
#include "platform/async/Async.h"
#include "platform/crypto/Sha256.h"

namespace OmbryLibrary {
namespace {

using Kind = TransferItem::State::Kind;

bool localEntryExists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The published item: the path written, and its name when it is not the destination's.
void markPublished(TransferItem& item, const std::string& written, const std::string& destination,
                   std::string& field) {
    field = written;
    if (written != destination) item.finalName = lastPathComponent(written);
    item.state = TransferItem::State::of(Kind::done);
}

// Why a transfer that was to be verified has no checksum: only a host that answers that it
// has no tool gives the "no checksum tool" reason.
TransferItem::Unverified unverifiedReason(TransferBackend& backend) {
    try {
        if (backend.remoteChecksumTool() == TransferBackend::ChecksumTool::absent)
            return TransferItem::Unverified::noChecksumTool;
    } catch (...) {
        // The host could not be asked: nothing is claimed about it.
    }
    return TransferItem::Unverified::notVerified;
}

// An exclusive rename; where the filesystem has no exclusive rename (EINVAL: some FUSE, NFS and
// CIFS mounts), a hard link, which fails with EEXIST atomically, then removing the old name.
int renameExclusively(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// The most a download may write, and what a host that sends more has done.
struct DownloadBound {
    enum class Reason { announcedSize, freeSpace, unsizedLimit };
    std::uint64_t bytes;
    Reason reason;
};

// The announced size, else the smaller of the free space and the limit for unsized files. The
// space the partial file holds counts as free: the download cuts it to its offset first. An
// announced size the file system cannot hold fails at once with ENOSPC.
DownloadBound downloadBound(std::optional<std::uint64_t> announced, const std::string& partial,
                            std::uint64_t partialSize, std::uint64_t unsizedLimit) {
    using Reason = DownloadBound::Reason;
    std::error_code error;
    const auto space = std::filesystem::space(std::filesystem::path(partial).parent_path(), error);
    std::optional<std::uint64_t> room;
    if (!error) room = partialSize + static_cast<std::uint64_t>(space.available);
    if (announced) {
        if (room && *announced > *room) throwPOSIXError(ENOSPC);
        return {*announced, Reason::announcedSize};
    }
    if (room && *room < unsizedLimit) return {*room, Reason::freeSpace};
    return {unsizedLimit, Reason::unsizedLimit};
}

// Throws the failure of a download that met its bound or a full disk; returns for any other
// error. A partial file cut short by the disk or the unsized limit is of no use and goes; one at
// the announced size stays for a retry, as for any file that changed size.
void throwIfBoundMet(const std::system_error& error, const DownloadBound& bound,
                     const std::string& partial) {
    using Reason = DownloadBound::Reason;
    const int code = error.code().category() == std::generic_category() ? error.code().value() : 0;
    if (code == EFBIG && bound.reason == Reason::announcedSize)
        throw TransferFailure::incompleteFile();
    if (code != EFBIG && code != ENOSPC) return;
    ::unlink(partial.c_str());
    if (code == EFBIG && bound.reason == Reason::unsizedLimit)
        throw TransferFailure::unsizedTooLarge(bound.bytes);
    throwPOSIXError(ENOSPC);
}

TransferItem performDownload(TransferItem item, TransferBackend& backend,
                             TransferConflictPolicy policy, StopFlag& stop,
                             const TransferBackend::Progress& progress,
                             std::uint64_t unsizedLimit) {
    const std::string destination = item.localURL;
    if (policy == TransferConflictPolicy::skip && localEntryExists(destination))
        throw TransferFailure::skipped();
    const std::string partial = TransferNames::partialURL(item);
    if (const auto size = backend.remoteSize(item.remotePath)) item.size = size;
    std::optional<std::string> expected;
    if (item.verify) expected = backend.remoteChecksum(item.remotePath);
    const auto partialSize = TransferQueue::localFileSize(partial, true);
    const bool resumes = item.verify && expected && (!item.size || *item.size >= partialSize);
    const std::uint64_t offset = resumes ? partialSize : 0;
    if (stop.isStopped()) throw OmbryAsync::CancellationError();
    DownloadBound bound{};
    try {
        bound = downloadBound(item.size, partial, partialSize, unsizedLimit);
    } catch (...) {
        ::unlink(partial.c_str());
        throw;
    }
    try {
        backend.download(item.remotePath, partial, offset, progress,
                         [&stop] { return stop.isStopped(); }, bound.bytes);
    } catch (const std::system_error& error) {
        throwIfBoundMet(error, bound, partial);
        throw;
    }
    item.transferred = TransferQueue::localFileSize(partial, true);
    if (item.size && *item.size != item.transferred) throw TransferFailure::incompleteFile();
    if (expected) {
        const std::string local = TransferQueue::localSHA256(partial);
        if (local != *expected) {
            ::unlink(partial.c_str());
            throw TransferFailure::checksumMismatch(local, *expected);
        }
        item.checksum = local;
    } else if (item.verify) {
        item.unverified = unverifiedReason(backend);
    }
    if (!stop.beginPublishing()) throw OmbryAsync::CancellationError();
    const std::string written = TransferQueue::publishLocal(partial, destination, policy);
    markPublished(item, written, destination, item.localURL);
    return item;
}

TransferItem performUpload(TransferItem item, TransferBackend& backend,
                           TransferConflictPolicy policy, StopFlag& stop,
                           const TransferBackend::Progress& progress) {
    const std::string destination = item.remotePath;
    if (policy == TransferConflictPolicy::skip && backend.remoteExists(destination))
        throw TransferFailure::skipped();
    const std::string partial =
        TransferNames::remotePartialPath(destination, VarekAICore::UUID::random());
    const std::uint64_t size = TransferQueue::localFileSize(item.localURL, false);
    item.size = size;
    if (stop.isStopped()) throw OmbryAsync::CancellationError();
    backend.upload(item.localURL, partial, progress, [&stop] { return stop.isStopped(); });
    try {
        const auto written = backend.remoteSize(partial);
        if (written && *written != size) throw TransferFailure::incompleteFile();
        if (item.verify) {
            if (const auto remote = backend.remoteChecksum(partial)) {
                const std::string local = TransferQueue::localSHA256(item.localURL);
                if (local != *remote) throw TransferFailure::checksumMismatch(local, *remote);
                item.checksum = local;
            } else {
                item.unverified = unverifiedReason(backend);
            }
        }
        if (!stop.beginPublishing()) throw OmbryAsync::CancellationError();
        const std::string published =
            TransferQueue::publishRemote(partial, destination, backend, policy);
        markPublished(item, published, destination, item.remotePath);
        item.transferred = size;
        return item;
    } catch (...) {
        try {
            backend.remove(partial);
        } catch (...) {
            // The run's own error is the one that counts.
        }
        throw;
    }
}

}  // namespace

TransferItem TransferQueue::perform(TransferItem item, TransferBackend& backend,
                                    TransferConflictPolicy policy, StopFlag& stop,
                                    const TransferBackend::Progress& progress,
                                    std::uint64_t unsizedLimit) {
    if (stop.isStopped()) throw OmbryAsync::CancellationError();
    if (item.direction == TransferItem::Direction::download)
        return performDownload(std::move(item), backend, policy, stop, progress, unsizedLimit);
    return performUpload(std::move(item), backend, policy, stop, progress);
}

std::string TransferQueue::publishLocal(const std::string& partial, const std::string& destination,
                                        TransferConflictPolicy policy) {
    std::string candidate = destination;
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        const int error = policy == TransferConflictPolicy::overwrite
                              ? (::rename(partial.c_str(), candidate.c_str()) == 0 ? 0 : errno)
                              : renameExclusively(partial, candidate);
        if (error == 0) return candidate;
        if (error != EEXIST) throwPOSIXError(error);
        if (policy != TransferConflictPolicy::keepBoth) throw TransferFailure::skipped();
        candidate = TransferNames::uniqueLocalURL(destination);
    }
    throw TransferFailure::skipped();
}

std::string TransferQueue::publishRemote(const std::string& partial, const std::string& destination,
                                         TransferBackend& backend, TransferConflictPolicy policy) {
    std::string candidate = destination;
    for (int attempt = 0; attempt < publishAttempts; ++attempt) {
        try {
            backend.rename(partial, candidate, policy == TransferConflictPolicy::overwrite);
            return candidate;
        } catch (...) {
            if (policy == TransferConflictPolicy::overwrite) throw;
            if (!backend.remoteExists(candidate)) throw;
            if (policy == TransferConflictPolicy::skip) throw TransferFailure::skipped();
            candidate = TransferNames::uniqueRemotePath(destination, backend);
        }
    }
    throw TransferFailure::skipped();
}

std::uint64_t TransferQueue::localFileSize(const std::string& path, bool missingIsZero) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (missingIsZero && errno == ENOENT) return 0;
        throwPOSIXError(errno);
    }
    if (!S_ISREG(status.st_mode) || status.st_size < 0) throwPOSIXError(EINVAL);
    return static_cast<std::uint64_t>(status.st_size);
}

std::string TransferQueue::localSHA256(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throwPOSIXError(errno);
    OmbryCrypto::Sha256::Hasher hasher;
    std::vector<std::uint8_t> buffer(hashReadSize);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throwPOSIXError(error);
        }
        if (count == 0) break;
        hasher.update(std::span(buffer.data(), static_cast<std::size_t>(count)));
    }
    ::close(fd);
    return TransferNames::digestText(hasher.finish());
}

}  // namespace OmbryLibrary
