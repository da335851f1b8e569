// The file mechanics of the draft store's folder: preparation, the lock, the private-file check,
// the listing of accepted names, bounded reads and the pending write with its rename. Every
// failure is an EditorDraftFailure, except the platform's own error when the folder cannot be
// created or listed (std::system_error).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

// Creates the folder and its missing parents 0700 (existing ones are left as they are), then
// checks it is a real folder of this user without group or other bits: unsafeLocation.
void prepareEditorDraftFolder(const std::filesystem::path& directory);

// The folder's names besides "." and "..", in listing order, through the platform's listing.
std::vector<std::string> editorDraftFolderNames(const std::filesystem::path& directory);

// The folder prepared and held under its lock until this ends, however the operation ends.
class LockedEditorDraftFolder final {
  public:
    // unsafeLocation when the folder or ".lock" cannot be opened or is not private; busy when
    // the lock is held elsewhere.
    explicit LockedEditorDraftFolder(const std::filesystem::path& directory);
    ~LockedEditorDraftFolder();
    LockedEditorDraftFolder(const LockedEditorDraftFolder&) = delete;
    LockedEditorDraftFolder& operator=(const LockedEditorDraftFolder&) = delete;

    // The names other than ".lock" in listing order: quota above maximumListedNames names,
    // invalidDraft for a name the folder is not meant to hold.
    std::vector<std::string> listEntries() const;

    // The whole file: unsafeLocation when it cannot be opened or is not private, quota above
    // maximumDraftBytes, io on a read error.
    std::vector<std::uint8_t> readEntry(const std::string& name) const;

    // Writes the bytes to the pending name, flushes it, renames it over target (replacing an
    // older file) and flushes the folder; io on failure, the pending file removed when the
    // rename did not happen.
    void writeReplacing(std::span<const std::uint8_t> bytes, const std::string& pending,
                        const std::string& target) const;

    // Removes a name; returns 0 or the errno.
    int unlink(const std::string& name) const;
    // Flushes the folder: io on failure.
    void sync() const;

  private:
    OmbryCommon::OwnedDescriptor folder_;
    OmbryCommon::OwnedDescriptor lock_;
};

// The private-file check of an open descriptor: regular, this user's, one link, no group or
// other bits. unsafeLocation otherwise.
void verifyPrivateDraftFile(int descriptor);

}  // namespace OmbryLibrary
