// The file mechanics shared by the stores that keep their records as private files in one folder
// (the session archives, the editor's recovery drafts): the folder held open under the flock of
// its lock file, the privacy check of what it opens, bounded reads, the staged write with its
// rename, removal and the folder's flush. Each store lists the folder by its own rules and says
// every failure in its own words: the folder reports a fault to the store's raiser.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

enum class StoreFolderFault : std::uint8_t {
    unsafeLocation,  // cannot be opened (a link, for one) or is not private
    busy,            // the lock is held elsewhere
    tooLarge,        // an entry above its byte limit
    io,              // the lock, a read, write, flush or rename failed; carries the errno
};

// The store failure of a fault, for a store whose Failure has the cases unsafeLocation, busy
// and quota and io(errno).
template <typename Failure>
[[noreturn]] void raiseStoreFailure(StoreFolderFault fault, int error) {
    using Case = typename Failure::Case;
    switch (fault) {
        case StoreFolderFault::unsafeLocation:
            throw Failure(Case::unsafeLocation);
        case StoreFolderFault::busy:
            throw Failure(Case::busy);
        case StoreFolderFault::tooLarge:
            throw Failure(Case::quota);
        case StoreFolderFault::io:
            break;
    }
    throw Failure::io(error);
}

struct StoreFolderRules {
    // Throws the store's own failure for the fault (the errno for io, else 0); it must not
    // return.
    void (*raise)(StoreFolderFault fault, int error) = nullptr;
    // The lock file's name inside the folder, made 0600 when missing.
    std::string_view lockName;
    // Whether extended ACL entries on the folder or a file make it unsafe.
    bool refusesExtendedACLs = false;
    // Whether a lock that cannot be taken for another reason than being held elsewhere is busy
    // too (else io with the errno).
    bool everyLockFailureIsBusy = false;
    // Bytes asked of one read of an entry: the store's own size.
    std::size_t readChunkBytes = 0;
};

// The folder held under its lock: the folder's descriptor and the flocked lock file. Unlocks and
// closes both when it ends, however the operation ends.
class LockedStoreFolder final {
  public:
    enum class Placement : std::uint8_t {
        exclusive,  // the rename fails (io with EEXIST) when the target exists
        replacing,  // the rename replaces an older target
    };

    // Opens the folder (never through a link as its last component) and the lock file, checks
    // both are private and takes the flock without waiting.
    LockedStoreFolder(const std::filesystem::path& directory, const StoreFolderRules& rules);
    ~LockedStoreFolder();
    LockedStoreFolder(const LockedStoreFolder&) = delete;
    LockedStoreFolder& operator=(const LockedStoreFolder&) = delete;

    // The folder's own descriptor, for the store's listing.
    int descriptor() const { return folder_.get(); }

    // The whole file, or nothing when the name does not exist. unsafeLocation when it cannot be
    // opened otherwise or is not private; tooLarge above byteLimit; io on a read error.
    std::optional<std::vector<std::uint8_t>> readEntry(const std::string& name,
                                                       std::size_t byteLimit) const;

    // The size of an entry that must exist and be private (unsafeLocation otherwise).
    off_t privateEntrySize(const std::string& name) const;

    // Writes the bytes to the new name `stage`, flushes them, renames the stage to target as the
    // placement says and flushes the folder; io on failure, and the stage file is removed when
    // the rename did not happen. The target is in place even when the folder flush fails.
    void writeStaged(std::span<const std::uint8_t> bytes, const std::string& stage,
                     const std::string& target, Placement placement) const;

    // Renames within the folder, never replacing a file; returns 0 or the errno.
    int renameExclusively(const std::string& from, const std::string& to) const;
    // Removes a name; returns 0 or the errno.
    int unlink(const std::string& name) const;
    // Flushes the folder: io on failure.
    void sync() const;

  private:
    // The mode of the lock file and of staged files.
    static constexpr mode_t fileMode = 0600;

    [[noreturn]] void fail(StoreFolderFault fault, int error = 0) const;
    // The status of an open descriptor that is of the type (S_IFDIR or S_IFREG), this user's,
    // without group or other bits, of one link when a file, and free of extended ACL entries
    // when the rules refuse them; unsafeLocation otherwise.
    struct stat verifiedPrivate(int descriptor, mode_t expectedType) const;
    // The entry opened for reading; empty when the name does not exist.
    OmbryCommon::OwnedDescriptor openEntry(const std::string& name) const;
    // Renames within the folder over an older file; returns 0 or the errno.
    int renameReplacing(const std::string& from, const std::string& to) const;

    StoreFolderRules rules_;
    OmbryCommon::OwnedDescriptor folder_;
    OmbryCommon::OwnedDescriptor lock_;
};

}  // namespace OmbryLibrary
