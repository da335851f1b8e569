// Session archives kept as sealed files in one private folder, under one 256-bit archive key.
//
// Every operation takes an exclusive flock on ".lock" without waiting, checks that the folder and
// every file it touches are the user's, private, single-link and without ACL entries, proves the
// key is the folder's with ".archive-key-check", and changes the folder only through a flushed
// ".archive-stage-" file, an exclusive rename and a flushed folder. Files it cannot read are
// counted and left in place; an archive that does not authenticate is never deleted.
//
// Invariants: immutable after creation, safe to share between threads. The four operations block
// the calling thread for their whole file work: never call them on the main thread.
#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/archive/SessionArchivePayload.h"
#include "ai-core/base/UUID.h"
#include "common/CaseFailure.h"
#include "platform/crypto/Sha256.h"
#include "platform/crypto/SymmetricKey.h"

namespace VarekSecurity {
class SymmetricKeyStore;
}

namespace OmbryLibrary {

enum class SessionArchiveStoreFailureCase {
    io,  // carries the errno
    unsafeLocation,
    busy,
    missingKey,
    invalidStore,
    missingArchive,
    invalidArchive,
    archiveChanged,
    archiveExists,
    quota,
};

class SessionArchiveStore final {
  public:
    // The keychain account of the archive key.
    static constexpr std::string_view keyAccount = "session-archives-v1";
    static constexpr int keyByteCount = 32;

    static constexpr std::string_view lockName = ".lock";
    static constexpr std::string_view keyCheckName = ".archive-key-check";
    static constexpr std::string_view archiveSuffix = ".ombryarchive";
    static constexpr std::string_view stagePrefix = ".archive-stage-";

    static constexpr std::size_t maximumArchiveBytes = 18'874'368;
    // All files counted when saving.
    static constexpr std::size_t maximumStoreBytes = 134'217'728;
    // A save needs fewer entries than this besides the key check.
    static constexpr std::size_t maximumEntriesBeforeSave = 100;
    static constexpr std::size_t maximumListedNames = 101;
    static constexpr std::size_t maximumKeyCheckBytes = 1'024;
    static constexpr std::size_t maximumNameBytes = 1'024;
    static constexpr std::size_t readChunkBytes = 65'536;

    // The key check: this text sealed under the archive key with this context and no associated
    // data. Both are fixed once stores exist.
    static constexpr std::string_view keyCheckText = "OMBRY-ARCHIVE-KEYCHECK";
    static constexpr std::string_view keyCheckContext = "ombry.session-archives.key-check.context";
    static_assert(keyCheckText.size() == 22 && keyCheckContext.size() == 40);

    class Failure final : public OmbryCommon::CaseFailure<SessionArchiveStoreFailureCase, int> {
      public:
        explicit Failure(Case failureCase, int error = 0);
        static Failure io(int error) { return Failure(Case::io, error); }
        // The errno of io, else 0.
        int error() const { return payload(); }
        const char* what() const noexcept override { return sentence_.c_str(); }

      private:
        std::string sentence_;
    };

    // One archive as listed.
    struct Record {
        VarekAICore::UUID id;
        std::string title;
        double capturedAt = 0;  // seconds since 2001-01-01
        std::string engineBuild;
        OmbryCrypto::Sha256::Digest ciphertextDigest{};  // of the whole file as stored
        friend bool operator==(const Record&, const Record&) = default;
    };

    struct Inventory {
        std::vector<Record> records;  // newest first, equal times by identifier
        std::size_t unreadableArchives = 0;
    };

    // A store whose key is the keychain item (service, keyAccount, accessGroup), 32 bytes, the
    // default policy. An empty access group, one holding "$(" or an empty service give
    // unsafeLocation; KeychainError is passed on. Then the opening steps (below).
    static asio::awaitable<std::shared_ptr<const SessionArchiveStore>> make(
        std::filesystem::path directory, std::string accessGroup, std::string service);

    // A store whose key is the given one, held in memory only (the isolated QA profile).
    static asio::awaitable<std::shared_ptr<const SessionArchiveStore>> make(
        std::filesystem::path directory, OmbryCrypto::SymmetricKey fixtureKey);

    // The opening steps over any key store: create the folder (0700, parents too; a creation
    // failure throws std::system_error), lock, list; with a key check, the stored key must exist
    // (missingKey) and open it (invalidStore); an empty folder gets a key (created when there is
    // none) and a key check; entries without a key check give invalidStore.
    static asio::awaitable<std::shared_ptr<const SessionArchiveStore>> make(
        std::filesystem::path directory,
        std::shared_ptr<const VarekSecurity::SymmetricKeyStore> keys);

    // Stores a new archive. Saving an equal payload under an identifier that holds it succeeds
    // without writing; another payload there gives archiveExists. Codec and envelope failures
    // of the new payload, or of the file already there, are passed on.
    void save(const SessionArchivePayload& payload, const VarekAICore::UUID& identifier) const;

    // The payload of an archive: missingArchive when absent, invalidArchive when it does not
    // decode under this identifier and key.
    SessionArchivePayload open(const VarekAICore::UUID& identifier) const;

    // Removes the archive the record describes, only when its file still decodes and holds the
    // bytes the record's digest names (else invalidArchive or archiveChanged); a failure after
    // the file was moved aside puts it back.
    void deleteArchive(const Record& record) const;

    Inventory inventory() const;

    const std::filesystem::path& directory() const { return directory_; }
    const OmbryCrypto::SymmetricKey& key() const { return key_; }

    // The file name of an identifier: upper case followed by archiveSuffix.
    static std::string fileName(const VarekAICore::UUID& identifier);

    SessionArchiveStore(std::filesystem::path directory, OmbryCrypto::SymmetricKey key)
        : directory_(std::move(directory)), key_(std::move(key)) {}

  private:
    std::filesystem::path directory_;
    OmbryCrypto::SymmetricKey key_;
};

}  // namespace OmbryLibrary
