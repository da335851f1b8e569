// The draft folder's preparation, rules, failures and listing.
#include "OmbryLibrary/editor/EditorDraftFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "OmbryLibrary/editor/EditorDraftStore.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary {
namespace {

using Store = EditorDraftStore;
using Failure = EditorDraftFailure;
using Case = EditorDraftFailureCase;

// Checks the name alone. Pending names are accepted because an interrupted write can leave such a
// file behind, and it must not make the folder unreadable.
bool isAcceptedName(std::string_view name) {
    return name == Store::lockName || name.ends_with(Store::draftSuffix) ||
           name.starts_with(Store::pendingPrefix);
}

}  // namespace

void prepareEditorDraftFolder(const std::filesystem::path& directory) {
    // The result is an errno value, 0 on success, and is passed on as the platform's own error.
    if (const int error = OmbryCommon::makePrivateFolders(directory))
        throw std::system_error(error, std::generic_category(),
                                "Could not create the recovery folder");
    // O_NOFOLLOW refuses a symbolic link as the last component. The check below uses fstat on this
    // descriptor, so it judges the very folder that was opened, whatever happens to the path
    // meanwhile.
    const OmbryCommon::OwnedDescriptor folder(
        ::open(directory.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    // Every reason for a failed open, not only a link, is reported as unsafeLocation.
    if (!folder) throw Failure(Case::unsafeLocation);
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0 || !OmbryCommon::isPrivateFolder(status))
        throw Failure(Case::unsafeLocation);
}

std::vector<std::string> editorDraftFolderNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    // The iterator throws filesystem_error, a std::system_error, when the folder cannot be listed.
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

LockedStoreFolder lockEditorDraftFolder(const std::filesystem::path& directory) {
    // Must come first, so that the folder exists and has passed its check before the lock file is
    // opened in it.
    prepareEditorDraftFolder(directory);
    return LockedStoreFolder(directory, {.raise = raiseStoreFailure<Failure>,
                                         .lockName = Store::lockName,
                                         .everyLockFailureIsBusy = true,
                                         .readChunkBytes = Store::readChunkBytes});
}

std::vector<std::string> editorDraftFolderEntries(const LockedStoreFolder& folder) {
    std::vector<std::string> names;
    // Listing through the held descriptor shows the locked folder itself, even if its path has
    // since been renamed or replaced.
    const auto all = editorDraftFolderNames(std::filesystem::path("/proc/self/fd") /
                                            std::to_string(folder.descriptor()));
    // The count is taken before filtering, so the lock file and pending files use up the limit
    // too.
    if (all.size() > Store::maximumListedNames) throw Failure(Case::quota);
    for (const auto& name : all) {
        // One foreign name fails the whole listing; it is not skipped.
        if (!isAcceptedName(name)) throw Failure(Case::invalidDraft);
        if (name != Store::lockName) names.push_back(name);
    }
    return names;
}

std::vector<std::uint8_t> readEditorDraftEntry(const LockedStoreFolder& folder,
                                               const std::string& name) {
    auto bytes = folder.readEntry(name, Store::maximumDraftBytes);
    // No bytes means the entry could not be used, which differs from an empty file: that one
    // returns an empty vector.
    if (!bytes) throw Failure(Case::unsafeLocation);
    return std::move(*bytes);
}

void writeEditorDraftEntry(const LockedStoreFolder& folder, std::span<const std::uint8_t> bytes,
                           const std::string& pending, const std::string& target) {
    // The pending name should start with pendingPrefix and the target end with draftSuffix;
    // otherwise a file left under either name makes the next editorDraftFolderEntries() fail.
    folder.writeStaged(bytes, pending, target, LockedStoreFolder::Placement::replacing);
}

}  // namespace OmbryLibrary
