/*
 * Opens a text file into memory and later writes edited text over it in place, provided the file
 * is still the one that was read. Opening resolves the path, reads the bytes under a limit,
 * decodes them and keeps the exact bytes with their device and inode. Saving encodes first, then
 * opens, locks and compares the file with that record before a recovery copy is written and the
 * contents are replaced. After a successful save the record describes the new bytes, so the next
 * save compares against them. Problems found on the way are thrown as Failure, which carries a
 * ready sentence for the user.
 */
#include "OmbryLibrary/files/EditorDocument.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "OmbryLibrary/files/DocumentTextCodec.h"
#include "ai-core/base/UUID.h"
#include "common/OwnedDescriptor.h"
#include "platform/crypto/Sha256.h"

namespace OmbryLibrary {

namespace {

using Failure = EditorDocument::Failure;

// Only the io and backupUnavailable sentences use the error number; for the latter, ENOSPC selects
// the sentence about space.
std::string sentenceOf(Failure::Case failureCase, int error) {
    switch (failureCase) {
        case Failure::Case::io:
            return "File operation failed (errno " + std::to_string(error) + ").";
        case Failure::Case::backupUnavailable:
            if (error == ENOSPC)
                return "There is not enough space for the recovery copy. The original file is "
                       "unchanged.";
            return "Ombry could not create the recovery copy (errno " + std::to_string(error) +
                   "). The original file is unchanged.";
        case Failure::Case::recovery:
            return {};  // built with the copy's path by Failure::recovery
        case Failure::Case::unsupportedEncoding:
            return "This file is not valid UTF-8. Choose its encoding explicitly; it has not been "
                   "changed.";
        case Failure::Case::binary:
            return "This file contains binary data.";
        case Failure::Case::tooLarge:
            return "This file is larger than the 20 MB editing limit.";
        case Failure::Case::notRegular:
            return "Only regular files can be edited.";
        case Failure::Case::changed:
            return "The file changed outside Ombry. Your edits are still in the editor. Reopen the "
                   "file before "
                   "saving.";
        case Failure::Case::unrepresentable:
            return "The selected encoding cannot represent these characters. The file has not been "
                   "changed.";
        case Failure::Case::fileExists:
            return "The file could not be saved because a file with the same name already exists.";
    }
    return {};
}

// A descriptor unlocked (and closed) on every path.
class LockableDescriptor {
  public:
    explicit LockableDescriptor(int fd) : fd_(fd) {}
    ~LockableDescriptor() {
        // The destructor body runs before fd_ is destroyed, so the descriptor is still open for
        // the unlock.
        if (locked_) ::flock(fd_.get(), LOCK_UN);
    }
    LockableDescriptor(const LockableDescriptor&) = delete;
    LockableDescriptor& operator=(const LockableDescriptor&) = delete;
    int get() const { return fd_.get(); }
    void lockExclusive() {
        // LOCK_NB makes a lock held elsewhere fail at once as io instead of stalling the save. The
        // lock is advisory: it holds off only programs that also use flock.
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) throw Failure(Failure::Case::io, errno);
        locked_ = true;
    }

  private:
    OmbryCommon::OwnedDescriptor fd_;
    bool locked_ = false;
};

struct stat statOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw Failure(Failure::Case::io, errno);
    return info;
}

// The whole file by positional reads; more than the limit throws tooLarge, also for a file that
// grows while it is read.
std::string readWhole(int fd, std::size_t limit) {
    std::string bytes;
    char buffer[EditorDocument::readChunk];
    while (true) {
        // Never more than one byte past the limit, so an endless file costs no more than that.
        const std::size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
        // The offset is the number of bytes already held, so short reads simply continue. With a
        // limit of 100 and 100 bytes held, one more byte is requested: getting it proves the file
        // too large, getting none proves it ends there.
        const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(bytes.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Failure(Failure::Case::io, errno);
        }
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The loop goes on only with at most limit bytes held, which keeps the subtraction for the
        // next read from wrapping below zero.
        if (bytes.size() > limit) throw Failure(Failure::Case::tooLarge);
    }
}

// Overwrites from offset 0 and resumes after partial writes. A failure can leave a mix of new and
// old bytes, which is why save has a recovery copy made before calling this on an existing file.
void writeWhole(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        // A write that makes no progress sets no errno, so it is reported as EIO rather than
        // retried forever.
        if (put <= 0) throw Failure(Failure::Case::io, put < 0 ? errno : EIO);
        done += static_cast<std::size_t>(put);
    }
    // The cut comes after the writes: 10 bytes written over a 25-byte file would otherwise keep 15
    // old ones at the end. The flush must succeed before the caller may drop its recovery copy.
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        throw Failure(Failure::Case::io, errno);
}

// Follows links in the part of the path that exists and accepts a missing tail, as a new document
// needs. If that fails, the path is only tidied as text, with links left unresolved.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto result = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : result;
}

std::array<std::uint8_t, 32> digestOf(std::string_view bytes) {
    const std::span view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return OmbryCrypto::Sha256::digest({view});
}

// The flushed copy of the previous bytes beside the file; a write that fails removes it again.
void writeRecoveryCopy(const std::filesystem::path& copy, std::string_view original) {
    // O_EXCL refuses a name that is already taken, so no existing file is overwritten, and 0600
    // limits the copy to its owner.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw Failure(Failure::Case::backupUnavailable, errno);
    LockableDescriptor descriptor(fd);
    try {
        writeWhole(fd, original);
    } catch (const Failure& failure) {
        ::unlink(copy.c_str());
        if (failure.failureCase() != Failure::Case::io) throw;
        // The io failure is renamed because the original has not been touched at this point, and
        // the sentence for this case says so. The error number is kept so that ENOSPC still gets
        // its own wording.
        throw Failure(Failure::Case::backupUnavailable, failure.error());
    }
}

}  // namespace

// The sentence is built here so that what(), which is noexcept, only returns a pointer to it.
EditorDocument::Failure::Failure(Case failureCase, int error)
    : CaseFailure(failureCase, error), sentence_(sentenceOf(failureCase, error)) {}

EditorDocument::Failure EditorDocument::Failure::recovery(
    const std::filesystem::path& recoveryCopy) {
    Failure failure(Case::recovery);
    failure.recoveryCopy_ = recoveryCopy;
    failure.sentence_ = "Saving failed. The original bytes are preserved in " +
                        recoveryCopy.string() + ". Keep this recovery file.";
    return failure;
}

std::string_view EditorDocument::rawValue(Encoding encoding) {
    switch (encoding) {
        case Encoding::utf8:
            return "utf8";
        case Encoding::utf8BOM:
            return "utf8BOM";
        case Encoding::utf16LE:
            return "utf16LE";
        case Encoding::utf16BE:
            return "utf16BE";
        case Encoding::latin1:
            return "latin1";
    }
    return {};
}

// The match is exact, including case: "UTF8" finds nothing.
std::optional<EditorDocument::Encoding> EditorDocument::encodingNamed(std::string_view name) {
    for (auto encoding : allEncodings)
        if (rawValue(encoding) == name) return encoding;
    return std::nullopt;
}

// UTF-8 without a mark and Latin-1 give an empty view, which open skips and save prepends without
// effect.
std::string_view EditorDocument::byteOrderMark(Encoding encoding) {
    switch (encoding) {
        case Encoding::utf8BOM:
            return "\xEF\xBB\xBF";
        case Encoding::utf16LE:
            return "\xFF\xFE";
        case Encoding::utf16BE:
            return "\xFE\xFF";
        default:
            return {};
    }
}

EditorDocument EditorDocument::open(const std::filesystem::path& path,
                                    std::optional<Encoding> encoding, std::size_t byteLimit) {
    // A caller can lower the limit but not raise it above maximumBytes.
    byteLimit = std::min(byteLimit, maximumBytes);
    EditorDocument document;
    // The unresolved path is kept beside the resolved one so that save can resolve it again and
    // notice a link that now leads elsewhere.
    document.path_ = std::filesystem::absolute(path).lexically_normal();
    document.resolvedPath_ = resolved(document.path_);
    const auto& file = document.resolvedPath_;

    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. O_NOFOLLOW makes a
    // link in the last component fail with ELOOP.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        if (openError != ENOENT) {
            // A link in the last component (a loop or a dangling link) is not a regular file.
            if (openError == ELOOP) throw Failure(Failure::Case::notRegular);
            throw Failure(Failure::Case::io, openError);
        }
        struct stat info {};
        // The open found nothing, so an entry seen now, or one that cannot be checked, is not
        // taken for a free name.
        if (::lstat(file.c_str(), &info) == 0 || errno != ENOENT)
            throw Failure(Failure::Case::notRegular);
        std::error_code error;
        // A missing parent folder is an io failure with ENOENT, since a later save creates the
        // file but no folders.
        if (!std::filesystem::is_directory(file.parent_path(), error))
            throw Failure(Failure::Case::io, ENOENT);
        // Returning with original_, device_ and inode_ unset is what makes isNew() true.
        document.encoding_ = encoding.value_or(Encoding::utf8);
        return document;
    }
    LockableDescriptor descriptor(fd);
    // The status comes from the open descriptor, so it describes the very file that is read below
    // even if the path is replaced meanwhile.
    const struct stat info = statOf(fd);
    if (!S_ISREG(info.st_mode)) throw Failure(Failure::Case::notRegular);
    // This refuses a large file before any read; readWhole applies the limit again for one that
    // grows afterwards.
    if (static_cast<std::uint64_t>(info.st_size) > byteLimit)
        throw Failure(Failure::Case::tooLarge);
    std::string bytes = readWhole(fd, byteLimit);

    if (!encoding) {
        // Only a mark selects another encoding. UTF-16 without one is tried as UTF-8, so the
        // caller has to name its encoding.
        encoding = Encoding::utf8;
        for (auto candidate : {Encoding::utf8BOM, Encoding::utf16LE, Encoding::utf16BE})
            if (bytes.starts_with(byteOrderMark(candidate))) {
                encoding = candidate;
                break;
            }
    }
    std::string_view body = bytes;
    // The mark is optional even for a named encoding: UTF-16 without one opens, and a later save
    // in that encoding writes the mark.
    if (const auto mark = byteOrderMark(*encoding); !mark.empty() && body.starts_with(mark))
        body.remove_prefix(mark.size());
    auto text = DocumentTextCodec::decode(body, *encoding);
    if (!text) throw Failure(Failure::Case::unsupportedEncoding);
    // Encoding the text again must give the same body, which proves that saving unedited text
    // would not alter those bytes.
    auto again = DocumentTextCodec::encode(*text, *encoding);
    if (!again || *again != body) throw Failure(Failure::Case::unsupportedEncoding);
    // The search runs on the decoded text because UTF-16 bytes hold zeros for plain letters: "A"
    // is 41 00 in little-endian order.
    if (text->find('\0') != std::string::npos) throw Failure(Failure::Case::binary);

    document.text_ = std::move(*text);
    document.encoding_ = *encoding;
    // The digest covers the whole file, mark included, and is taken before bytes is moved away.
    document.originalDigest_ = digestOf(bytes);
    document.original_ = std::move(bytes);
    document.device_ = info.st_dev;
    document.inode_ = info.st_ino;
    return document;
}

EditorDocument::Revision EditorDocument::revision() const {
    return Revision{resolvedPath_, originalDigest_, device_, inode_};
}

void EditorDocument::save(std::string_view text, std::optional<Encoding> encoding) {
    const Encoding target = encoding.value_or(encoding_);
    // Encoding and the size check come before the file is opened, so text that cannot be stored
    // never touches the disk.
    auto body = DocumentTextCodec::encode(text, target);
    if (!body) throw Failure(Failure::Case::unrepresentable);
    std::string bytes = std::string(byteOrderMark(target)) + *body;
    if (bytes.size() > maximumBytes) throw Failure(Failure::Case::tooLarge);
    // If a link in the path was redirected since opening, writing to the old target would change a
    // file the path no longer names.
    if (resolved(path_) != resolvedPath_) throw Failure(Failure::Case::changed);

    // A new document must create its file, so one that appeared gives EEXIST; an existing document
    // never creates, so a deleted file gives ENOENT. Both become changed below. O_TRUNC is absent
    // because the old contents still have to be compared.
    const int flags =
        O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (isNew() ? O_CREAT | O_EXCL : 0);
    const int fd = ::open(resolvedPath_.c_str(), flags, 0600);
    if (fd < 0) {
        if (errno == EEXIST || errno == ENOENT) throw Failure(Failure::Case::changed);
        throw Failure(Failure::Case::io, errno);
    }
    LockableDescriptor descriptor(fd);
    // The lock is taken before the comparison and held through the write, so programs that respect
    // it cannot change the file in between.
    descriptor.lockExclusive();
    const struct stat info = statOf(fd);
    if (!S_ISREG(info.st_mode)) throw Failure(Failure::Case::notRegular);
    if (!isNew()) {
        // A file put in place by a rename has another inode and is caught here even if its bytes
        // are equal; the comparison below catches edits made in place.
        if (!device_ || !inode_ || info.st_dev != *device_ || info.st_ino != *inode_)
            throw Failure(Failure::Case::changed);
        if (readWhole(fd, maximumBytes) != *original_) throw Failure(Failure::Case::changed);
    }

    const auto recoveryCopy =
        resolvedPath_.parent_path() / (".ombry-recovery-" + VarekAICore::UUID::random().text());
    // This has to finish before the first byte of the original is overwritten. A new document has
    // nothing to preserve.
    if (!isNew()) writeRecoveryCopy(recoveryCopy, *original_);
    try {
        writeWhole(fd, bytes);
    } catch (const Failure&) {
        if (isNew()) throw;
        // Putting the old bytes back is tried once; whether or not it works, the copy stays and
        // the failure names it.
        try {
            writeWhole(fd, *original_);
        } catch (const Failure&) {
            // The recovery copy named in the failure still holds the bytes.
        }
        throw Failure::recovery(recoveryCopy);
    }
    // Reached only after writeWhole has flushed the new contents, so the copy is no longer needed.
    if (!isNew()) ::unlink(recoveryCopy.c_str());

    // The members change only after the write has succeeded, so a Failure leaves the document at
    // its previous revision.
    text_ = std::string(text);
    encoding_ = target;
    originalDigest_ = digestOf(bytes);
    original_ = std::move(bytes);
    // The status was read before the write, but rewriting in place keeps device and inode. For a
    // new document these are the first values recorded.
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

void EditorDocument::saveCopy(std::string_view text, const std::filesystem::path& destination,
                              std::optional<Encoding> encoding) const {
    // The encoding becomes the copy's own, so the save below needs no encoding argument.
    auto copy = open(destination, encoding.value_or(encoding_));
    if (!copy.isNew()) throw Failure(Failure::Case::fileExists);
    try {
        copy.save(text);
    } catch (const Failure& failure) {
        // Here changed means that a file appeared at the destination after open found none, which
        // for a copy is the same as one already existing.
        if (failure.failureCase() == Failure::Case::changed)
            throw Failure(Failure::Case::fileExists);
        throw;
    }
}

}  // namespace OmbryLibrary
