// The file mechanics of the archive store's folder: the lock, the privacy check of a descriptor,
// the listing of accepted names, bounded reads, the staged write and the exclusive rename. Every
// failure is a SessionArchiveStore::Failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

// The folder held under its lock: the folder's descriptor and the flocked ".lock". Unlocks and
// closes both when it ends, however the operation ends.
class LockedArchiveFolder final {
  public:
    // Opens the folder (never through a link as its last component) and ".lock" (created 0600),
    // checks both are private, and takes the flock without waiting: unsafeLocation, busy when
    // it is held elsewhere, io for another flock error.
    explicit LockedArchiveFolder(const std::filesystem::path& directory);
    ~LockedArchiveFolder();
    LockedArchiveFolder(const LockedArchiveFolder&) = delete;
    LockedArchiveFolder& operator=(const LockedArchiveFolder&) = delete;

    // The accepted names in directory order, "." ".." and ".lock" left out: the key check,
    // names ending in ".ombryarchive", names beginning with ".archive-stage-". Any other name
    // gives unsafeLocation; a 102nd name quota; a read error io.
    std::vector<std::string> listEntries() const;

    // The whole file, or nothing when the name does not exist. unsafeLocation when it cannot be
    // opened (a link, for one) or is not private; quota above byteLimit; io on a read error.
    std::optional<std::vector<std::uint8_t>> readEntry(const std::string& name,
                                                       std::size_t byteLimit) const;

    // The size of an entry that must exist and be private (unsafeLocation otherwise).
    off_t privateEntrySize(const std::string& name) const;

    // Writes the bytes to a new stage name, flushes, moves it to target without replacing
    // anything (io with EEXIST when target exists) and flushes the folder; a failure before the
    // rename removes the stage file.
    void writeStaged(std::span<const std::uint8_t> bytes, const std::string& target) const;

    // Renames within the folder, never replacing a file; returns 0 or the errno.
    int renameExclusively(const std::string& from, const std::string& to) const;
    // Removes a name; returns 0 or the errno.
    int unlink(const std::string& name) const;
    // Flushes the folder: io on failure.
    void sync() const;

    // ".archive-stage-" and a fresh upper-case UUID.
    static std::string newStageName();

  private:
    OmbryCommon::OwnedDescriptor folder_;
    OmbryCommon::OwnedDescriptor lock_;
};

// Checks an open descriptor: fstat succeeds, the type is expectedType (S_IFDIR or S_IFREG), the
// owner is this user, no group or other permission bit, one link for a file, no ACL entries.
// Anything else: unsafeLocation.
void verifyPrivateArchiveEntry(int descriptor, mode_t expectedType);

}  // namespace OmbryLibrary
