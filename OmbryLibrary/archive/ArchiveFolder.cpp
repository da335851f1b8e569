// The archive folder's rules, failures, listing and staged writes.
#include "OmbryLibrary/archive/ArchiveFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "OmbryLibrary/archive/SessionArchiveStore.h"
#include "ai-core/base/UUID.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Store = SessionArchiveStore;
using Failure = SessionArchiveStore::Failure;
using Case = SessionArchiveStoreFailureCase;

// A name as text: at most maximumNameBytes, invalid UTF-8 replaced.
std::string decodedName(const char* raw) {
    std::string_view bytes(raw);
    // The cut counts bytes and may split a character; its remains are then replaced like other
    // invalid UTF-8.
    if (bytes.size() > Store::maximumNameBytes) bytes = bytes.substr(0, Store::maximumNameBytes);
    std::string out;
    VarekAICore::forEachScalar(bytes,
                               [&](char32_t scalar) { VarekAICore::appendScalar(out, scalar); });
    return out;
}

// Stage names are accepted so that a file left by an interrupted write does not make the whole
// folder count as unsafe.
bool isAcceptedName(const std::string& name) {
    const std::string_view view(name);
    return view == Store::keyCheckName || view.starts_with(Store::stagePrefix) ||
           view.ends_with(Store::archiveSuffix);
}

// Takes over the descriptor, which closedir closes together with the stream.
class OpenDirectory final {
  public:
    explicit OpenDirectory(int descriptor) : stream_(::fdopendir(descriptor)) {
        if (!stream_) {
            // errno is saved first because close may change it. A failed fdopendir leaves the
            // descriptor open, and the destructor does not run after a throwing constructor.
            const int error = errno;
            ::close(descriptor);
            throw Failure::io(error);
        }
    }
    ~OpenDirectory() { ::closedir(stream_); }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    DIR* get() const { return stream_; }

  private:
    DIR* stream_;
};

}  // namespace

LockedStoreFolder lockArchiveFolder(const std::filesystem::path& directory) {
    return LockedStoreFolder(directory, {.raise = raiseStoreFailure<Failure>,
                                         .lockName = Store::lockName,
                                         .refusesExtendedACLs = true,
                                         .readChunkBytes = Store::readChunkBytes});
}

std::vector<std::string> archiveFolderEntries(const LockedStoreFolder& folder) {
    // Opening "." anew gives a read position of its own, so each listing starts at the beginning
    // and closedir leaves the folder's own descriptor open.
    const int descriptor = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) throw Failure::io(errno);
    const OpenDirectory directory(descriptor);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0) throw Failure::io(errno);
            return names;
        }
        const std::string name = decodedName(entry->d_name);
        if (name == "." || name == ".." || name == Store::lockName) continue;
        if (!isAcceptedName(name)) throw Failure(Case::unsafeLocation);
        // Tested before adding, so exactly maximumListedNames names pass. The names skipped above
        // do not count.
        if (names.size() == Store::maximumListedNames) throw Failure(Case::quota);
        names.push_back(name);
    }
}

// target must be a name that isAcceptedName takes, or later listings of the folder throw
// unsafeLocation.
void writeArchiveEntry(const LockedStoreFolder& folder, std::span<const std::uint8_t> bytes,
                       const std::string& target) {
    folder.writeStaged(bytes, newArchiveStageName(), target,
                       LockedStoreFolder::Placement::exclusive);
}

std::string newArchiveStageName() {
    return std::string(Store::stagePrefix) + VarekAICore::UUID::random().text();
}

}  // namespace OmbryLibrary
