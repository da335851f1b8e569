/*
 * Downloads a model's files into a staging folder beside the final one, checks the size and digest
 * of each, writes a marker and renames the folder into place, so a half-finished download does not
 * appear under the final name. A lock file in the same root keeps two installations, or an
 * installation and a staging sweep, from working on one staging folder together. The fetch
 * receipts are collected along the way and told the outcome only at the end: installed, cancelled
 * or refused.
 */
#include "OmbryLibrary/ai/localmodel/LocalModelInstaller.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "common/PrivateFolder.h"
#include "platform/crypto/Sha1.h"
#include "platform/crypto/Sha256.h"

namespace OmbryLibrary {

namespace {

// Takes the error number as an argument because a clean-up call such as close may change errno
// before the exception is built.
std::filesystem::filesystem_error systemError(const char* what, const std::filesystem::path& path,
                                              int number) {
    return std::filesystem::filesystem_error(what, path,
                                             std::error_code(number, std::generic_category()));
}

// Creates the folder and any missing parents with mode 0700; existing folders keep their mode.
void createPrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    if (const int error = OmbryCommon::makePrivateFolders(folder, &failedAt))
        throw systemError("cannot create the models folder", failedAt, error);
}

// The unsigned char parameter matters: std::tolower is undefined for negative values other than
// EOF.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char character) {
        return static_cast<char>(std::tolower(character));
    });
    return text;
}

// Writes the whole text to a new file of mode 0600; throws filesystem_error.
void writeMarker(const std::filesystem::path& path, const std::string& text) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int file =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) throw systemError("cannot write the marker", path, errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const auto written = ::write(file, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so EIO stands for it. The number is taken before
        // close, which could overwrite it.
        if (written <= 0) {
            const int number = written < 0 ? errno : EIO;
            ::close(file);
            throw systemError("cannot write the marker", path, number);
        }
        // write may accept only part of the text, so the loop goes on from the first byte not yet
        // written.
        done += static_cast<std::size_t>(written);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(file) != 0) throw systemError("cannot write the marker", path, errno);
}

// An exclusive lock on a file, held until destruction, which deletes the file: nothing of a
// finished or failed installation stays in the models folder. None when another holder has it.
// A holder deletes the file before it lets go, so a taker that locked a file already deleted
// (opened just before) finds its inode no longer at the path and tries again.
class InstallationLock {
  public:
    static constexpr int attempts = 8;

    static std::optional<InstallationLock> take(const std::filesystem::path& file) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            // Declared inside the loop so that a failed attempt closes its descriptor, and with it
            // drops the lock, before the next one opens the path again.
            OmbryCommon::OwnedDescriptor descriptor(
                ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (!descriptor) throw systemError("cannot open the installation lock", file, errno);
            if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
                // Another holder is an ordinary outcome and gives nothing at once; other flock
                // errors throw.
                if (errno == EWOULDBLOCK) return std::nullopt;
                throw systemError("cannot lock the installation", file, errno);
            }
            struct stat held {};
            struct stat named {};
            // Suppose A holds inode 10 and B has opened it too. A deletes the name and closes, B
            // then gets its lock on inode 10, but the path is gone or names a new inode 11 that C
            // can lock. Comparing device and inode makes B try again, where otherwise B and C
            // would both believe they hold the lock.
            if (::fstat(descriptor.get(), &held) == 0 && ::lstat(file.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                return InstallationLock(std::move(descriptor), file);
            }
        }
        return std::nullopt;
    }
    InstallationLock(InstallationLock&& other) noexcept = default;
    InstallationLock& operator=(InstallationLock&&) = delete;
    // The name goes while the lock is still held; the descriptor closes after.
    ~InstallationLock() {
        // The test keeps an object whose descriptor was moved away from deleting a file that the
        // new owner still relies on.
        if (descriptor_) ::unlink(file_.c_str());
    }

  private:
    InstallationLock(OmbryCommon::OwnedDescriptor descriptor, std::filesystem::path file)
        : descriptor_(std::move(descriptor)), file_(std::move(file)) {}
    OmbryCommon::OwnedDescriptor descriptor_;
    std::filesystem::path file_;
};

}  // namespace

double LocalModelInstaller::Progress::fraction() const {
    // An unknown or zero total reads as no progress and avoids a division by zero; the cap at 1
    // covers more bytes arriving than were announced.
    if (totalBytes <= 0) return 0;
    return std::min(1.0, static_cast<double>(receivedBytes) / static_cast<double>(totalBytes));
}

LocalModelInstaller::LocalModelInstaller(LocalModelSpec spec, std::filesystem::path root,
                                         std::shared_ptr<ModelFileFetcher> fetcher,
                                         SpaceQuery space)
    : spec_(std::move(spec)),
      root_(std::move(root)),
      fetcher_(std::move(fetcher)),
      space_(space ? std::move(space) : SpaceQuery(availableSpace)) {}

std::filesystem::path LocalModelInstaller::defaultRoot() {
    std::filesystem::path data;
    // A relative XDG_DATA_HOME is ignored, as is a relative HOME below; the account database is
    // asked last. With HOME=/home/me alone the result is /home/me/.local/share/ombry/Models.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string homeFolder = home != nullptr && home[0] == '/' ? home : "";
        if (homeFolder.empty()) {
            if (const auto* entry = ::getpwuid(::getuid()); entry != nullptr)
                homeFolder = entry->pw_dir;
        }
        data = std::filesystem::path(homeFolder) / ".local/share";
    }
    return data / "ombry" / "Models";
}

std::optional<std::int64_t> LocalModelInstaller::availableSpace(
    const std::filesystem::path& folder) {
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) != 0) return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1,000,000
    // blocks of 4096 bytes are 4,096,000,000 bytes.
    return static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize);
}

std::filesystem::path LocalModelInstaller::modelDirectory() const {
    return root_ / spec_.directoryName();
}

// The first file in the spec's order whose name ends in .gguf; without one the result is just the
// model folder's path.
std::filesystem::path LocalModelInstaller::modelFile() const {
    const auto& files = spec_.files;
    const auto model =
        std::find_if(files.begin(), files.end(),
                     [](const LocalModelSpec::File& file) { return file.name.ends_with(".gguf"); });
    return modelDirectory() / (model != files.end() ? model->name : std::string());
}

// Staging shares its parent with the final folder, so the closing rename moves a name within one
// folder and copies no data.
std::filesystem::path LocalModelInstaller::stagingDirectory() const {
    return root_ / (spec_.directoryName() + stagingSuffix);
}

std::filesystem::path LocalModelInstaller::lockFile() const {
    return root_ / (spec_.directoryName() + lockSuffix);
}

// Looks only for the marker and the names of the files; sizes and digests are not checked again.
// symlink_status does not follow links, and an entry whose status cannot be read counts as absent.
bool LocalModelInstaller::isInstalled() const {
    const auto folder = modelDirectory();
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder / markerName, error)))
        return false;
    return std::all_of(spec_.files.begin(), spec_.files.end(),
                       [&](const LocalModelSpec::File& file) {
                           std::error_code fileError;
                           return std::filesystem::exists(
                               std::filesystem::symlink_status(folder / file.name, fileError));
                       });
}

void LocalModelInstaller::checkPrivateRoot() const {
    // lstat: a link in place of the folder could lead the writes anywhere.
    struct stat status {};
    // The mask 022 picks the write bits of group and others: 0755 passes, while 0775 leaves 020
    // and is refused. A link fails S_ISDIR because lstat describes the link itself.
    if (::lstat(root_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & 022) != 0) {
        throw LocalModelError::unsafeDirectory();
    }
}

void LocalModelInstaller::checkSpace() const {
    const auto needed = spec_.totalBytes() + spaceMargin;
    const auto available = space_(root_);
    // When the free space cannot be found out, the installation goes on without this check.
    if (!available) return;
    if (*available < needed) throw LocalModelError::insufficientSpace(needed);
}

// The order of the first steps matters: an unpinned model is refused before anything is created,
// the root must exist before its owner and mode are checked, and the lock file is opened only in a
// root that passed. Errors up to the creation of the staging folder leave directly, as no receipt
// exists yet; later ones go through the clean-up below.
OmbryAsync::Awaitable<void> LocalModelInstaller::install(
    std::function<void(const Progress&)> progress) {
    if (isInstalled()) co_return;
    if (!spec_.isPinned()) throw LocalModelError::unpinned();
    createPrivateFolders(root_);
    checkPrivateRoot();
    // Held until the installation ends, in the coroutine's frame.
    const auto lock = InstallationLock::take(lockFile());
    if (!lock) throw LocalModelError::busy();
    // Another process may have finished the same installation while this one waited to start.
    if (isInstalled()) co_return;
    checkSpace();

    const auto staging = stagingDirectory();
    std::error_code ignored;
    // Clears what an interrupted installation left behind. Its error can be ignored because mkdir
    // fails if anything, even a link, still has that name.
    std::filesystem::remove_all(staging, ignored);
    if (::mkdir(staging.c_str(), 0700) != 0)
        throw systemError("cannot create the staging folder", staging, errno);

    // What became of each fetched file is told once the installation's end is known.
    std::vector<FetchReceipt> receipts;
    std::exception_ptr failure;
    try {
        std::int64_t completed = 0;
        const auto total = spec_.totalBytes();
        for (const auto& file : spec_.files) {
            co_await OmbryAsync::checkCancellation();
            const auto destination = staging / file.name;
            // completed is captured by value, so it holds the bytes of the files before this one:
            // with files of 100 and 300 bytes, 150 bytes into the second reports 250 of 400.
            auto report = [progress, completed, total, name = file.name](std::int64_t bytes) {
                if (progress) progress(Progress{completed + bytes, total, name});
            };
            // g++ 12 mishandles temporaries inside a co_await expression: await a local.
            auto fetching = fetcher_->fetch(spec_.url(file), destination, report, file.size);
            // The receipt is stored before the file is verified, so a file that verify rejects is
            // still told about its refusal.
            receipts.push_back(co_await std::move(fetching));
            co_await OmbryAsync::checkCancellation();
            verify(destination, file);
            // verify has thrown by now if the size is absent, so the dereference holds.
            completed += *file.size;
        }
        // Without the marker the model would never count as installed: a failed write fails
        // the installation rather than leaving a download that looks finished but is not.
        writeMarker(staging / markerName, spec_.revision);
        const auto target = modelDirectory();
        // rename cannot replace a folder that has content, so an incomplete earlier one goes
        // first. If it cannot be removed, the rename throws and the installation fails.
        std::filesystem::remove_all(target, ignored);
        std::filesystem::rename(staging, target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Staging is deleted before the receipts are told and the first error is thrown on; a
        // failed deletion does not hide that error.
        std::filesystem::remove_all(staging, ignored);
        settle(receipts, failure);
        std::rethrow_exception(failure);
    }
    for (auto& receipt : receipts) receipt.installed();
}

// Rethrows the stored exception only to sort it by type. Cancellation is caught ahead of
// std::exception so that it is told as cancelled and not as a refusal.
void LocalModelInstaller::settle(std::vector<FetchReceipt>& receipts, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OmbryAsync::CancellationError&) {
        for (auto& receipt : receipts) receipt.cancelled();
    } catch (const std::exception& error) {
        for (auto& receipt : receipts) receipt.refused(error.what());
    } catch (...) {
        for (auto& receipt : receipts) receipt.refused(FetchReceipt::unfinished);
    }
}

void LocalModelInstaller::sweepStaging() const {
    std::error_code error;
    const auto staging = stagingDirectory();
    if (!std::filesystem::exists(std::filesystem::symlink_status(staging, error))) return;
    try {
        const auto lock = InstallationLock::take(lockFile());
        // If the lock is taken, an installation is using the folder, so it stays. Having the lock
        // also keeps a new installation from starting while the folder is deleted.
        if (lock) std::filesystem::remove_all(staging, error);
    } catch (const std::filesystem::filesystem_error&) {
        // An unreadable lock leaves the folder for the next installation, which replaces it.
    }
}

void LocalModelInstaller::remove() const {
    for (const auto& folder : {modelDirectory(), stagingDirectory()}) {
        std::error_code error;
        // A missing folder is skipped, so calling this with nothing installed succeeds. remove_all
        // deletes a link itself and not the folder it points to.
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) continue;
        std::filesystem::remove_all(folder, error);
        if (error)
            throw std::filesystem::filesystem_error("cannot remove the local model", folder, error);
    }
}

// Returns only if both size and digest match, and deletes the file on a mismatch in either. The
// size comes first because it needs no reading of the content.
void LocalModelInstaller::verify(const std::filesystem::path& file,
                                 const LocalModelSpec::File& entry) {
    std::error_code error;
    const auto actualSize = std::filesystem::file_size(file, error);
    // -1 stands for a size that could not be read, so it fails the comparison with the expected
    // length.
    const std::int64_t size = error ? -1 : static_cast<std::int64_t>(actualSize);
    if (!entry.size || size != *entry.size) {
        std::filesystem::remove(file, error);
        throw LocalModelError::size(entry.name);
    }
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) throw systemError("cannot open the downloaded file", file, errno);
    std::optional<OmbryCrypto::Sha1Hasher> sha1;
    std::optional<OmbryCrypto::Sha256::Hasher> sha256;
    const bool isBlob =
        entry.digest && entry.digest->kind == LocalModelSpec::File::Digest::Kind::gitBlobSHA1;
    if (isBlob) {
        sha1.emplace();
        // Git's blob digest covers a short header with the content length, then the content, so
        // the header is hashed first. The expected size can be used because the file was just
        // found to have it.
        const auto header = gitBlobHeader(*entry.size);
        sha1->update({reinterpret_cast<const std::uint8_t*>(header.data()), header.size()});
    } else {
        sha256.emplace();
    }
    // Hashing piece by piece keeps memory use at one chunk, however large the model file is.
    std::vector<std::uint8_t> chunk(hashChunkBytes);
    for (;;) {
        const auto count = ::read(descriptor, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int number = errno;
            ::close(descriptor);
            throw systemError("cannot read the downloaded file", file, number);
        }
        if (count == 0) break;
        const std::span<const std::uint8_t> piece(chunk.data(), static_cast<std::size_t>(count));
        if (sha1)
            sha1->update(piece);
        else
            sha256->update(piece);
    }
    ::close(descriptor);
    std::string actual;
    if (sha1) {
        actual = hexDigits(sha1->finish());
    } else {
        actual = hexDigits(sha256->finish());
    }
    // The published digest is lowercased so that its letter case does not matter. An entry without
    // a digest is hashed with SHA-256 but still refused here.
    if (!entry.digest || actual != lowercase(entry.digest->hex)) {
        std::filesystem::remove(file, error);
        throw LocalModelError::integrity(entry.name);
    }
}

}  // namespace OmbryLibrary
