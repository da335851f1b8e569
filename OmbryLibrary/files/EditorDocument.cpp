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
#include "platform/crypto/Sha256.h"

namespace OmbryLibrary {

namespace {

using Failure = EditorDocument::Failure;

std::string sentenceOf(Failure::Case failureCase, int error) {
    switch (failureCase) {
        case Failure::Case::io: return "File operation failed (errno " + std::to_string(error) + ").";
        case Failure::Case::unsupportedEncoding:
            return "This file is not valid UTF-8. Choose its encoding explicitly; it has not been changed.";
        case Failure::Case::binary: return "This file contains binary data.";
        case Failure::Case::tooLarge: return "This file is larger than the 20 MB editing limit.";
        case Failure::Case::notRegular: return "Only regular files can be edited.";
        case Failure::Case::changed:
            return "The file changed outside Ombry. Your edits are still in the editor. Reopen the file before "
                   "saving.";
        case Failure::Case::unrepresentable:
            return "The selected encoding cannot represent these characters. The file has not been changed.";
    }
    return {};
}

// A descriptor closed (and unlocked) on every path.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (locked_) ::flock(fd_, LOCK_UN);
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void lockExclusive() {
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw Failure(Failure::Case::io, errno);
        locked_ = true;
    }

private:
    int fd_;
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
        const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(bytes.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Failure(Failure::Case::io, errno);
        }
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > limit) throw Failure(Failure::Case::tooLarge);
    }
}

void writeWhole(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw Failure(Failure::Case::io, put < 0 ? errno : EIO);
        done += static_cast<std::size_t>(put);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        throw Failure(Failure::Case::io, errno);
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto result = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : result;
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

EditorDocument::Failure::Failure(Case failureCase, int error)
    : CaseFailure(failureCase, error), sentence_(sentenceOf(failureCase, error)) {}

std::string_view EditorDocument::byteOrderMark(Encoding encoding) {
    switch (encoding) {
        case Encoding::utf8BOM: return "\xEF\xBB\xBF";
        case Encoding::utf16LE: return "\xFF\xFE";
        case Encoding::utf16BE: return "\xFE\xFF";
        default: return {};
    }
}

EditorDocument EditorDocument::open(const std::filesystem::path& path, std::optional<Encoding> encoding,
                                    std::size_t byteLimit) {
    byteLimit = std::min(byteLimit, maximumBytes);
    EditorDocument document;
    document.path_ = std::filesystem::absolute(path).lexically_normal();
    document.resolvedPath_ = resolved(document.path_);
    const auto& file = document.resolvedPath_;

    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        if (openError != ENOENT) {
            // A link in the last component (a loop or a dangling link) is not a regular file.
            if (openError == ELOOP) throw Failure(Failure::Case::notRegular);
            throw Failure(Failure::Case::io, openError);
        }
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 || errno != ENOENT) throw Failure(Failure::Case::notRegular);
        std::error_code error;
        if (!std::filesystem::is_directory(file.parent_path(), error)) throw Failure(Failure::Case::io, ENOENT);
        document.encoding_ = encoding.value_or(Encoding::utf8);
        return document;
    }
    Descriptor descriptor(fd);
    const struct stat info = statOf(fd);
    if (!S_ISREG(info.st_mode)) throw Failure(Failure::Case::notRegular);
    if (static_cast<std::uint64_t>(info.st_size) > byteLimit) throw Failure(Failure::Case::tooLarge);
    std::string bytes = readWhole(fd, byteLimit);

    if (!encoding) {
        encoding = Encoding::utf8;
        for (auto candidate : {Encoding::utf8BOM, Encoding::utf16LE, Encoding::utf16BE})
            if (bytes.starts_with(byteOrderMark(candidate))) {
                encoding = candidate;
                break;
            }
    }
    std::string_view body = bytes;
    if (const auto mark = byteOrderMark(*encoding); !mark.empty() && body.starts_with(mark))
        body.remove_prefix(mark.size());
    auto text = DocumentTextCodec::decode(body, *encoding);
    if (!text) throw Failure(Failure::Case::unsupportedEncoding);
    auto again = DocumentTextCodec::encode(*text, *encoding);
    if (!again || *again != body) throw Failure(Failure::Case::unsupportedEncoding);
    if (text->find('\0') != std::string::npos) throw Failure(Failure::Case::binary);

    document.text_ = std::move(*text);
    document.encoding_ = *encoding;
    document.original_ = std::move(bytes);
    document.device_ = info.st_dev;
    document.inode_ = info.st_ino;
    return document;
}

EditorDocument::Revision EditorDocument::revision() const {
    Revision revision{resolvedPath_, std::nullopt, device_, inode_};
    if (original_) {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(original_->data()),
                              original_->size());
        revision.digest = OmbryCrypto::Sha256::digest({bytes});
    }
    return revision;
}

void EditorDocument::save(std::string_view text, std::optional<Encoding> encoding) {
    const Encoding target = encoding.value_or(encoding_);
    auto body = DocumentTextCodec::encode(text, target);
    if (!body) throw Failure(Failure::Case::unrepresentable);
    std::string bytes = std::string(byteOrderMark(target)) + *body;
    if (bytes.size() > maximumBytes) throw Failure(Failure::Case::tooLarge);
    if (resolved(path_) != resolvedPath_) throw Failure(Failure::Case::changed);

    const auto folder = resolvedPath_.parent_path();
    // An existing file is held locked and proven unchanged while its replacement is prepared.
    std::optional<Descriptor> existing;
    mode_t mode = 0600;
    if (!isNew()) {
        const int fd = ::open(resolvedPath_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) throw errno == ENOENT ? Failure(Failure::Case::changed) : Failure(Failure::Case::io, errno);
        existing.emplace(fd);
        existing->lockExclusive();
        const struct stat info = statOf(fd);
        if (!S_ISREG(info.st_mode)) throw Failure(Failure::Case::notRegular);
        if (info.st_dev != *device_ || info.st_ino != *inode_) throw Failure(Failure::Case::changed);
        if (readWhole(fd, maximumBytes) != *original_) throw Failure(Failure::Case::changed);
        mode = info.st_mode & 07777;
    }

    const auto temporary =
        folder / ("." + resolvedPath_.filename().string() + ".ombry-save-" + VarekAICore::UUID::random().text());
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) throw Failure(Failure::Case::io, errno);
    struct stat written {};
    try {
        Descriptor descriptor(out);
        if (mode != 0600 && ::fchmod(out, mode) != 0) throw Failure(Failure::Case::io, errno);
        writeWhole(out, bytes);
        written = statOf(out);
        const unsigned flags = isNew() ? RENAME_NOREPLACE : 0;
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, resolvedPath_.c_str(), flags) != 0)
            throw errno == EEXIST ? Failure(Failure::Case::changed) : Failure(Failure::Case::io, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);

    text_ = std::string(text);
    encoding_ = target;
    original_ = std::move(bytes);
    device_ = written.st_dev;
    inode_ = written.st_ino;
}

}  // namespace OmbryLibrary
