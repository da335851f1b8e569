// The draft store's folder: its preparation, and a locked store folder listed by the draft
// names whose entries are read within the draft limit and written over older drafts. Every
// failure is an EditorDraftFailure, except the platform's own error when the folder cannot be
// created or listed (std::system_error).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "OmbryLibrary/files/LockedStoreFolder.h"

namespace OmbryLibrary {

// Creates the folder and its missing parents 0700 (existing ones are left as they are), then
// checks it is a real folder of this user without group or other bits: unsafeLocation.
void prepareEditorDraftFolder(const std::filesystem::path& directory);

// The folder's names besides "." and "..", in listing order, through the platform's listing.
std::vector<std::string> editorDraftFolderNames(const std::filesystem::path& directory);

// The folder prepared and held under its lock until the result ends, however the operation
// ends: unsafeLocation when the folder or ".lock" cannot be opened or is not private; busy when
// the lock cannot be taken.
LockedStoreFolder lockEditorDraftFolder(const std::filesystem::path& directory);

// The names other than ".lock" in listing order: quota above maximumListedNames names,
// invalidDraft for a name the folder is not meant to hold.
std::vector<std::string> editorDraftFolderEntries(const LockedStoreFolder& folder);

// The whole file: unsafeLocation when it cannot be opened or is not private, quota above
// maximumDraftBytes, io on a read error.
std::vector<std::uint8_t> readEditorDraftEntry(const LockedStoreFolder& folder,
                                               const std::string& name);

// Writes the bytes to the pending name, flushes it, renames it over target (replacing an
// older file) and flushes the folder; io on failure, the pending file removed when the
// rename did not happen.
void writeEditorDraftEntry(const LockedStoreFolder& folder, std::span<const std::uint8_t> bytes,
                           const std::string& pending, const std::string& target);

}  // namespace OmbryLibrary
