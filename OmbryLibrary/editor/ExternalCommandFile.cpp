// The external command file: creation, the checked read, event descriptors and removal.
#include "OmbryLibrary/editor/ExternalCommandFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "OmbryLibrary/editor/DescriptorWrite.h"
#include "ai-core/base/UnicodeText.h"
#include "common/OwnedDescriptor.h"
#include "platform/crypto/SystemRandom.h"

namespace OmbryLibrary {
namespace {

using Failure = ExternalCommandFile::Failure;

bool isPrivateSingleLinkFile(const struct stat& status) {
    // A link count of 1 rules out a second hard link, through which the same content could be
    // changed under another name.
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}

bool sameTimes(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Random letters and digits, drawn without bias from the system's secure generator.
std::string randomName(std::size_t count) {
    static constexpr char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::uint8_t alphabetSize = sizeof alphabet - 1;
    // The alphabet has 62 characters and 256 % 62 is 8, so the limit is 248, or four full rounds.
    // Bytes 248 to 255 are dropped; keeping them would favour the first eight letters.
    constexpr std::uint8_t unbiasedLimit = 256 - 256 % alphabetSize;
    std::string out;
    while (out.size() < count) {
        std::array<std::uint8_t, 32> bytes{};
        if (const int error = OmbryCrypto::SystemRandom::fill(bytes); error != 0)
            throw Failure::io(error);
        // Dropped bytes can leave the name short, and the outer loop then draws another 32.
        for (auto byte : bytes)
            if (byte < unbiasedLimit && out.size() < count)
                out.push_back(alphabet[byte % alphabetSize]);
    }
    return out;
}

std::filesystem::path makePrivateFolder(const std::filesystem::path& parent) {
    char resolved[PATH_MAX];
    // The parent must exist. Resolving its links first makes the stored folder path a real one.
    if (!::realpath(parent.c_str(), resolved)) throw Failure::io(errno);
    for (int attempt = 0; attempt < ExternalCommandFile::folderNameAttempts; ++attempt) {
        std::filesystem::path folder =
            std::filesystem::path(resolved) / (std::string(ExternalCommandFile::folderPrefix) +
                                               randomName(ExternalCommandFile::randomCharacters));
        // mkdir never takes over an existing entry, so success means the folder is new. Only a
        // name already in use leads to another attempt; any other error ends the search.
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) throw Failure::io(errno);
    }
    throw Failure::io(EEXIST);
}

std::string describe(ExternalCommandFile::FailureCase failureCase,
                     const ExternalCommandFile::FailurePayload& payload) {
    using Case = ExternalCommandFile::FailureCase;
    switch (failureCase) {
        case Case::io:
            return "The external command could not be read or written (errno " +
                   std::to_string(payload.errorNumber) + "). Your editor text has been kept.";
        case Case::cleanup:
            return "Temporary editor files remain in " + payload.folder.string() +
                   ". Remove them when you no longer need them.";
        case Case::tooLarge:
            return "The external command exceeds the 64 KiB limit. Your editor text has been kept.";
        case Case::unsafeFile:
            return "The external command must be a regular file owned by you, with no links. Your "
                   "editor text has been kept.";
        case Case::invalidUTF8:
            return "The external command is not valid UTF-8 text. Your editor text has been kept.";
        case Case::changed:
            return "The external file changed while being read. Save again to retry. Your editor "
                   "text has been kept.";
    }
    return {};
}

}  // namespace

// The text is built once and stored, because what() returns a pointer into it.
ExternalCommandFile::Failure::Failure(Case failureCase)
    : CaseFailure(failureCase), text_(describe(failureCase, {})) {}

ExternalCommandFile::Failure::Failure(Case failureCase, FailurePayload payload)
    : CaseFailure(failureCase, payload), text_(describe(failureCase, payload)) {}

// One observer serves every object in the process; callers set it through the returned reference.
std::function<void(std::size_t)>& ExternalCommandFile::readObserver() {
    static std::function<void(std::size_t)> observer;
    return observer;
}

ExternalCommandFile::ExternalCommandFile(const std::string& command,
                                         const std::filesystem::path& parent) {
    // The size is checked before anything is created, so this failure needs no cleaning up.
    if (command.size() > maximumBytes) throw Failure(Failure::Case::tooLarge);
    const std::filesystem::path folder = makePrivateFolder(parent);
    // O_NOFOLLOW and O_DIRECTORY refuse a link or a file put in the folder's place after mkdir.
    const int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFD < 0) {
        // errno is saved first because rmdir may overwrite it.
        const int error = errno;
        ::rmdir(folder.c_str());
        throw Failure::io(error);
    }
    directoryDescriptor_ = folderFD;
    directoryURL_ = folder;
    fileURL_ = folder / fileName;
    OmbryCommon::OwnedDescriptor file(
        ::openat(folderFD, fileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    // Each step runs only while no error is set, so the first errno is the one reported. The
    // result of close counts too, as a write error may surface only there; release() keeps the
    // wrapper from closing the descriptor again.
    int error = file.get() < 0 ? errno : 0;
    if (!error && !writeAll(file.get(), command)) error = errno;
    if (!error && ::fsync(file.get()) != 0) error = errno;
    if (!error && ::close(file.release()) != 0) error = errno;
    if (error) {
        // The destructor does not run when a constructor throws, so everything is undone here. The
        // file goes before the folder, since rmdir removes only an empty one.
        file.reset();
        ::unlinkat(folderFD, fileName, 0);
        ::close(folderFD);
        directoryDescriptor_ = -1;
        ::rmdir(folder.c_str());
        throw Failure::io(error);
    }
}

ExternalCommandFile::~ExternalCommandFile() {
    try {
        // Removal works through the folder descriptor, so that is closed last. An exception must
        // not leave a destructor, hence the catch.
        remove();
    } catch (const Failure&) {
    }
    if (directoryDescriptor_ >= 0) ::close(directoryDescriptor_);
}

void ExternalCommandFile::checkFolder() const {
    struct stat held {
    }, named{};
    // The descriptor stays with the original folder even if the path is renamed or replaced;
    // comparing device and inode shows whether both still mean the same one. lstat keeps a link at
    // the path from being followed.
    if (::fstat(directoryDescriptor_, &held) != 0 || ::lstat(directoryURL_.c_str(), &named) != 0)
        throw Failure(Failure::Case::changed);
    // The mask 077 covers all group and other permissions: 0700 passes, 0750 is reported as
    // changed.
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino || !S_ISDIR(named.st_mode) ||
        named.st_uid != ::geteuid() || (named.st_mode & 077) != 0)
        throw Failure(Failure::Case::changed);
}

std::string ExternalCommandFile::read() const {
    checkFolder();
    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place; the file check
    // below then refuses it.
    OmbryCommon::OwnedDescriptor file(
        ::openat(directoryDescriptor_, fileName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) {
        // With O_NOFOLLOW, ELOOP means that the name is a symbolic link.
        if (errno == ELOOP) throw Failure(Failure::Case::unsafeFile);
        throw Failure::io(errno);
    }
    struct stat first {};
    if (::fstat(file.get(), &first) != 0) throw Failure::io(errno);
    if (!isPrivateSingleLinkFile(first)) throw Failure(Failure::Case::unsafeFile);
    if (std::size_t(first.st_size) > maximumBytes) throw Failure(Failure::Case::tooLarge);
    std::string bytes;
    std::array<char, readChunkBytes> chunk{};
    while (true) {
        // Reading may go one byte past the limit, so growth after the size check is noticed. After
        // 65,536 bytes the room is 1, never 0, so a result of 0 can only mean the end of the file.
        const std::size_t room = std::min(chunk.size(), maximumBytes + 1 - bytes.size());
        const ssize_t got = ::read(file.get(), chunk.data(), room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Failure::io(errno);
        if (got == 0) break;
        bytes.append(chunk.data(), std::size_t(got));
        if (bytes.size() > maximumBytes) throw Failure(Failure::Case::tooLarge);
        if (const auto& observer = readObserver()) observer(bytes.size());
    }
    struct stat second {
    }, named{};
    // fstat looks at the file that was read, fstatat at whatever bears its name now. An editor
    // that saves by renaming a new file into place gives the name another inode, which is reported
    // as changed.
    if (::fstat(file.get(), &second) != 0 ||
        ::fstatat(directoryDescriptor_, fileName, &named, AT_SYMLINK_NOFOLLOW) != 0)
        throw Failure(Failure::Case::changed);
    // The change time is compared as well because a program can set the modification time back.
    // The size must also equal the bytes read.
    if (first.st_dev != second.st_dev || first.st_ino != second.st_ino ||
        first.st_dev != named.st_dev || first.st_ino != named.st_ino ||
        first.st_size != second.st_size || std::size_t(first.st_size) != bytes.size() ||
        !sameTimes(first.st_mtim, second.st_mtim) || !sameTimes(first.st_ctim, second.st_ctim) ||
        second.st_nlink != 1)
        throw Failure(Failure::Case::changed);
    checkFolder();
    // The text is judged only after the file proved stable, so a half-finished save is reported as
    // changed, not as bad text. A NUL is valid UTF-8 and needs its own test.
    if (bytes.find('\0') != std::string::npos || !VarekAICore::isValidUTF8(bytes))
        throw Failure(Failure::Case::invalidUTF8);
    return bytes;
}

int ExternalCommandFile::watchDescriptor() const {
    const int fd = ::fcntl(directoryDescriptor_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw Failure::io(errno);
    return fd;
}

int ExternalCommandFile::openForEvents() const {
    // With O_PATH and O_NOFOLLOW a symbolic link is opened itself instead of failing, so the
    // regular-file check is what refuses it.
    OmbryCommon::OwnedDescriptor file(
        ::openat(directoryDescriptor_, fileName, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) throw Failure::io(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !isPrivateSingleLinkFile(status))
        throw Failure(Failure::Case::unsafeFile);
    // Ownership passes to the caller only after the check; on a failure the wrapper closes the
    // descriptor.
    return file.release();
}

void ExternalCommandFile::remove() const {
    // A missing file counts as removed, which lets a second call, such as the destructor's,
    // succeed.
    if (::unlinkat(directoryDescriptor_, fileName, 0) != 0 && errno != ENOENT)
        throw Failure::cleanup(directoryURL_);
    struct stat held {
    }, named{};
    if (::fstat(directoryDescriptor_, &held) != 0) throw Failure::cleanup(directoryURL_);
    if (::lstat(directoryURL_.c_str(), &named) != 0) {
        if (errno == ENOENT) return;
        throw Failure::cleanup(directoryURL_);
    }
    // rmdir goes by path, so the path must still name the folder held open; otherwise another
    // folder could be deleted.
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino || !S_ISDIR(named.st_mode))
        throw Failure::cleanup(directoryURL_);
    // Files an editor left beside the command keep the folder from being empty; rmdir then fails
    // and the folder is reported for cleanup.
    if (::rmdir(directoryURL_.c_str()) != 0 && errno != ENOENT)
        throw Failure::cleanup(directoryURL_);
}

}  // namespace OmbryLibrary
