// The archive store's folder: a locked store folder whose folder, lock and files may carry no
// extended ACL entries, listed by the archive's names and written through stage names that never
// replace a file. Every failure is a SessionArchiveStore::Failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "OmbryLibrary/files/LockedStoreFolder.h"

namespace OmbryLibrary {

// Opens the folder and ".lock" (created 0600), checks both are private, and takes the flock
// without waiting: unsafeLocation, busy when it is held elsewhere, io for another flock error.
// Reads above their limit give quota.
LockedStoreFolder lockArchiveFolder(const std::filesystem::path& directory);

// The accepted names in directory order, "." ".." and ".lock" left out: the key check,
// names ending in ".ombryarchive", names beginning with ".archive-stage-". Any other name
// gives unsafeLocation; a 102nd name quota; a read error io.
std::vector<std::string> archiveFolderEntries(const LockedStoreFolder& folder);

// Writes the bytes to a new stage name, flushes, moves it to target without replacing
// anything (io with EEXIST when target exists) and flushes the folder; a failure before the
// rename removes the stage file.
void writeArchiveEntry(const LockedStoreFolder& folder, std::span<const std::uint8_t> bytes,
                       const std::string& target);

// ".archive-stage-" and a fresh upper-case UUID.
std::string newArchiveStageName();

}  // namespace OmbryLibrary
