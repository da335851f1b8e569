// The archive store's opening steps and its four operations; the file mechanics are in
// ArchiveFolder.
#include "OmbryLibrary/archive/SessionArchiveStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "OmbryLibrary/archive/ArchiveFolder.h"
#include "OmbryLibrary/archive/SessionArchiveCodec.h"
#include "OmbryLibrary/history/HistoryKeyProvider.h"
#include "VarekSecurity/envelope/Envelope.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary {
namespace {

using Store = SessionArchiveStore;
using Failure = SessionArchiveStore::Failure;
using Case = SessionArchiveStoreFailureCase;

// The key handed in by the caller, for both of the key store's questions.
class FixtureKey final : public VarekSecurity::SymmetricKeyStore {
  public:
    // Stands in for a key store when the caller brings the key. Each answer is a new key built
    // from the held bytes, so both questions can be asked repeatedly, and existingKey() never
    // comes back empty.
    explicit FixtureKey(OmbryCrypto::SymmetricKey key) : key_(std::move(key)) {}
    asio::awaitable<std::optional<OmbryCrypto::SymmetricKey>> existingKey() const override {
        co_return OmbryCrypto::SymmetricKey(key_.bytes());
    }
    asio::awaitable<OmbryCrypto::SymmetricKey> loadOrCreateKey() const override {
        co_return OmbryCrypto::SymmetricKey(key_.bytes());
    }

  private:
    OmbryCrypto::SymmetricKey key_;
};

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Shows that the key belongs to this folder by opening a small sealed entry of known text. An
// absent entry, a failed opening and a different text all give invalidStore, while failures of
// readEntry() itself pass through. Each operation calls this under the folder lock before it
// touches an archive.
void verifyKeyCheck(const LockedStoreFolder& folder, const OmbryCrypto::SymmetricKey& key) {
    const auto sealed =
        folder.readEntry(std::string(Store::keyCheckName), Store::maximumKeyCheckBytes);
    if (!sealed) throw Failure(Case::invalidStore);
    try {
        const auto text = VarekSecurity::Envelope::open(*sealed, key, Store::keyCheckContext);
        if (!std::ranges::equal(text, bytesOf(Store::keyCheckText)))
            throw Failure(Case::invalidStore);
    } catch (const VarekSecurity::Envelope::Failure&) {
        throw Failure(Case::invalidStore);
    }
}

bool isArchiveName(const std::string& name) {
    return std::string_view(name).ends_with(Store::archiveSuffix);
}

// The decoded payload, or nothing when the bytes do not decode under this identifier and key.
std::optional<SessionArchivePayload> decoded(std::span<const std::uint8_t> bytes,
                                             const VarekAICore::UUID& identifier,
                                             const OmbryCrypto::SymmetricKey& key) {
    // Only the codec's and the envelope's failures become an empty result; anything else, such as
    // running out of memory, still reaches the caller.
    try {
        return SessionArchiveCodec::decode(bytes, identifier, key);
    } catch (const SessionArchiveCodec::Failure&) {
    } catch (const VarekSecurity::Envelope::Failure&) {
    }
    return std::nullopt;
}

std::string sentenceOf(Case failureCase, int error) {
    switch (failureCase) {
        case Case::io:
            return "Archive storage I/O failed (errno " + std::to_string(error) + ").";
        case Case::unsafeLocation:
            return "The archive directory or one of its files is unsafe.";
        case Case::busy:
            return "Another Ombry process is using the archive store.";
        case Case::missingKey:
            return "The archive key is missing. Existing archives have been retained.";
        case Case::invalidStore:
            return "The archive store could not be authenticated. Existing archives have been "
                   "retained.";
        case Case::missingArchive:
            return "The requested archive is unavailable.";
        case Case::invalidArchive:
            return "The requested archive could not be authenticated or decoded.";
        case Case::archiveChanged:
            return "The archive changed. Reopen Session Archives to review it.";
        case Case::archiveExists:
            return "This archive identifier already belongs to another save.";
        case Case::quota:
            return "The archive store size limit was reached.";
    }
    return "The archive store failed.";
}

}  // namespace

// The error number is kept for io alone; other cases carry 0.
SessionArchiveStore::Failure::Failure(Case failureCase, int error)
    : CaseFailure(failureCase, failureCase == Case::io ? error : 0),
      sentence_(sentenceOf(failureCase, error)) {}

// Gives each identifier one file name. save(), open() and deleteArchive() find files by it, and
// inventory() accepts no other spelling.
std::string SessionArchiveStore::fileName(const VarekAICore::UUID& identifier) {
    return identifier.text() + std::string(archiveSuffix);
}

asio::awaitable<std::shared_ptr<const SessionArchiveStore>> SessionArchiveStore::make(
    std::filesystem::path directory, std::string accessGroup, std::string service) {
    // Refused before the folder is created or the key store is asked.
    if (accessGroup.empty() || accessGroup.find("$(") != std::string::npos || service.empty())
        throw Failure(Case::unsafeLocation);
    static_assert(keyByteCount == HistoryKeyProvider::keyByteCount);
    auto opening = make(std::move(directory), HistoryKeyProvider::keychainStore(
                                                  service, std::string(keyAccount), accessGroup));
    co_return co_await std::move(opening);
}

asio::awaitable<std::shared_ptr<const SessionArchiveStore>> SessionArchiveStore::make(
    std::filesystem::path directory, OmbryCrypto::SymmetricKey fixtureKey) {
    auto opening = make(std::move(directory), std::make_shared<FixtureKey>(std::move(fixtureKey)));
    co_return co_await std::move(opening);
}

asio::awaitable<std::shared_ptr<const SessionArchiveStore>> SessionArchiveStore::make(
    std::filesystem::path directory, std::shared_ptr<const VarekSecurity::SymmetricKeyStore> keys) {
    const auto standardized = std::filesystem::absolute(directory).lexically_normal();
    // A trailing slash leaves an empty last component: "/a/b/" has no file name, so its parent
    // "/a/b" is used.
    const auto folderPath = standardized.has_filename() ? standardized : standardized.parent_path();
    if (const int error = OmbryCommon::makePrivateFolders(folderPath))
        throw std::system_error(error, std::generic_category(),
                                "Could not create the archive folder");
    // The folder object lives until the coroutine ends, so it spans the waits for the key below.
    const auto folder = lockArchiveFolder(folderPath);
    const auto names = archiveFolderEntries(folder);
    // A folder with a key check was set up before, so its key is only looked up, never created: a
    // new key could not open the archives already there.
    if (std::ranges::find(names, keyCheckName) != names.end()) {
        auto fetching = keys->existingKey();
        auto existing = co_await std::move(fetching);
        if (!existing) throw Failure(Case::missingKey);
        verifyKeyCheck(folder, *existing);
        co_return std::make_shared<const SessionArchiveStore>(folderPath, std::move(*existing));
    }
    // Entries without a key check cannot be tied to any key. Writing a new check beside them would
    // make the store look valid while its archives stayed unreadable, so the opening stops here.
    if (!names.empty()) throw Failure(Case::invalidStore);
    auto loading = keys->loadOrCreateKey();
    auto key = co_await std::move(loading);
    const auto check = VarekSecurity::Envelope::seal(bytesOf(keyCheckText), key, keyCheckContext);
    // The check is written before the store is handed out, because every later operation starts by
    // reading it.
    writeArchiveEntry(folder, check, std::string(keyCheckName));
    co_return std::make_shared<const SessionArchiveStore>(folderPath, std::move(key));
}

void SessionArchiveStore::save(const SessionArchivePayload& payload,
                               const VarekAICore::UUID& identifier) const {
    // Encoding comes before the lock, so a payload that breaks the format's rules is refused
    // without touching the folder.
    const auto file = SessionArchiveCodec::encode(payload, identifier, key_);
    const auto folder = lockArchiveFolder(directory_);
    verifyKeyCheck(folder, key_);
    const auto name = fileName(identifier);
    if (const auto existing = folder.readEntry(name, maximumArchiveBytes)) {
        // Saving the same payload again under its identifier succeeds, which makes a repeated save
        // harmless; a different payload never overwrites the first. An existing file that does not
        // decode throws the codec's or envelope's own failure, not invalidArchive as in open().
        if (SessionArchiveCodec::decode(*existing, identifier, key_) != payload)
            throw Failure(Case::archiveExists);
        // Nothing is written on this path, but the folder is still synced before success is
        // reported.
        folder.sync();
        return;
    }
    auto names = archiveFolderEntries(folder);
    // The key check does not count towards the entry or size limits.
    std::erase(names, keyCheckName);
    if (names.size() >= maximumEntriesBeforeSave) throw Failure(Case::quota);
    // Starts with the new file, so the limit applies to the store as it would be after the save. A
    // total exactly at the limit is accepted.
    std::uint64_t total = file.size();
    for (const auto& entry : names) {
        const auto size = folder.privateEntrySize(entry);
        if (size < 0 || std::uint64_t(size) > maximumArchiveBytes) throw Failure(Case::quota);
        total += std::uint64_t(size);
        // Checked on each round, so the sum stays within one archive of the limit and cannot
        // overflow.
        if (total > maximumStoreBytes) throw Failure(Case::quota);
    }
    writeArchiveEntry(folder, file, name);
}

SessionArchivePayload SessionArchiveStore::open(const VarekAICore::UUID& identifier) const {
    const auto folder = lockArchiveFolder(directory_);
    verifyKeyCheck(folder, key_);
    const auto bytes = folder.readEntry(fileName(identifier), maximumArchiveBytes);
    // An absent file and one that does not decode are reported as different cases.
    if (!bytes) throw Failure(Case::missingArchive);
    auto payload = decoded(*bytes, identifier, key_);
    if (!payload) throw Failure(Case::invalidArchive);
    return std::move(*payload);
}

// Deletes only the exact bytes the record was made from: the digest must match the one inventory()
// stored. The file is then renamed to a stage name, read again and unlinked, so that what is
// removed is what was checked.
void SessionArchiveStore::deleteArchive(const Record& record) const {
    const auto folder = lockArchiveFolder(directory_);
    verifyKeyCheck(folder, key_);
    const auto name = fileName(record.id);
    const auto bytes = folder.readEntry(name, maximumArchiveBytes);
    if (!bytes) throw Failure(Case::missingArchive);
    // Decoding is tried before the digest is compared, so an unreadable file gives invalidArchive
    // even when it has also changed. The file stays in place either way.
    if (!decoded(*bytes, record.id, key_)) throw Failure(Case::invalidArchive);
    if (OmbryCrypto::Sha256::digest({std::span<const std::uint8_t>(*bytes)}) !=
        record.ciphertextDigest)
        throw Failure(Case::archiveChanged);

    const auto stage = newArchiveStageName();
    // ENOENT means the file went away after it was read, so it is reported as missing rather than
    // as an I/O error.
    if (const int error = folder.renameExclusively(name, stage))
        throw error == ENOENT ? Failure(Case::missingArchive) : Failure::io(error);
    // Puts the file back under its name, ignoring errors: the failure that led here is reported.
    const auto restore = [&] {
        folder.renameExclusively(stage, name);
        try {
            folder.sync();
        } catch (const Failure&) {
        }
    };
    try {
        const auto moved = folder.readEntry(stage, maximumArchiveBytes);
        // Compares the whole contents, in case another file took the name between the first read
        // and the rename.
        if (!moved || *moved != *bytes) throw Failure(Case::archiveChanged);
        if (const int error = folder.unlink(stage)) throw Failure::io(error);
    } catch (...) {
        // Reached for a failed read, a mismatch or a failed unlink; in each case the archive goes
        // back to its name before the first error is passed on.
        restore();
        throw;
    }
    // Outside the try block because the file is already gone: a failed sync is reported, but there
    // is nothing left to restore.
    folder.sync();
}

// Reads and decodes every archive in the folder, so its cost grows with the store's size. Files
// that cannot be used are counted instead of ending the listing; going over a size limit does end
// it.
SessionArchiveStore::Inventory SessionArchiveStore::inventory() const {
    const auto folder = lockArchiveFolder(directory_);
    verifyKeyCheck(folder, key_);
    Inventory result;
    std::uint64_t total = 0;
    for (const auto& name : archiveFolderEntries(folder)) {
        if (!isArchiveName(name)) continue;
        const auto stem = std::string_view(name).substr(0, name.size() - archiveSuffix.size());
        const auto identifier = VarekAICore::UUID::parse(stem);
        // The name must be exactly what fileName() gives, since open() and deleteArchive() rebuild
        // it from the identifier and would not find another spelling.
        if (!identifier || fileName(*identifier) != name) {
            ++result.unreadableArchives;
            continue;
        }
        std::optional<std::vector<std::uint8_t>> bytes;
        try {
            bytes = folder.readEntry(name, maximumArchiveBytes);
        } catch (const Failure& failure) {
            // Other read failures leave bytes empty, and the file is counted as unreadable below,
            // as is one that has vanished.
            if (failure.failureCase() == Case::quota) throw;
        }
        if (!bytes) {
            ++result.unreadableArchives;
            continue;
        }
        // Counted before decoding, so unreadable contents use up the limit as well.
        total += bytes->size();
        if (total > maximumStoreBytes) throw Failure(Case::quota);
        const auto payload = decoded(*bytes, *identifier, key_);
        if (!payload) {
            ++result.unreadableArchives;
            continue;
        }
        // Only the listing fields outlive this round; the decoded terminal state is dropped with
        // the payload. The digest covers the sealed file, not the plaintext, and is what
        // deleteArchive() compares.
        result.records.push_back(
            Record{*identifier, payload->title, payload->capturedAt, payload->engineBuild,
                   OmbryCrypto::Sha256::digest({std::span<const std::uint8_t>(*bytes)})});
    }
    // Newest first, with equal dates ordered by identifier so that the listing is stable between
    // calls. Decoding has refused dates that are not finite, so the comparison is a proper
    // ordering, as sort requires.
    std::ranges::sort(result.records, [](const Record& a, const Record& b) {
        if (a.capturedAt != b.capturedAt) return a.capturedAt > b.capturedAt;
        return a.id.text() < b.id.text();
    });
    return result;
}

}  // namespace OmbryLibrary
