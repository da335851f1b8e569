// Editor recovery drafts kept as individually sealed files in one private folder, one file per
// draft id, under one master key.
//
// Every operation runs one at a time in the process (gate) and under an exclusive flock on
// ".lock" that never waits (busy). The folder and every file it touches must be the user's,
// private and single-link; a name the folder is not meant to hold stops every operation. A
// draft opens only under the key and the id it was sealed for. A save authenticates every other
// final draft before it writes, and never overwrites a draft it cannot open; only the inventory
// deletes on its own, and only pending files that were read whole and failed to open.
//
// Operations block on file-system calls: the recovery service runs them on its serial queue.
#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/editor/EditorDraft.h"
#include "OmbryLibrary/editor/EditorDraftFailure.h"
#include "common/Locked.h"
#include "platform/crypto/SymmetricKey.h"

namespace VarekSecurity {
class SymmetricKeyStore;
}

namespace OmbryLibrary {

class EditorDraftStore final {
  public:
    using Failure = EditorDraftFailure;

    // The largest draft file that is read.
    static constexpr std::size_t maximumDraftBytes = 25'165'824;
    // All files of the folder together.
    static constexpr std::size_t maximumTotalBytes = 134'217'728;
    // Entries of the folder besides the lock file.
    static constexpr std::size_t maximumDrafts = 100;
    // The largest JSON record; its sealed file is the envelope's 62 bytes longer.
    static constexpr std::size_t maximumRecordBytes = maximumDraftBytes - 4'096;
    // A listing with more names than this, the lock file included, is refused.
    static constexpr std::size_t maximumListedNames = 110;
    static constexpr std::size_t readChunkBytes = 65'536;

    static constexpr std::string_view lockName = ".lock";
    static constexpr std::string_view draftSuffix = ".ombrydraft";
    static constexpr std::string_view pendingPrefix = ".pending-";
    // The keychain account of the draft key and its size.
    static constexpr std::string_view keyAccount = "editor-drafts-v1";
    static constexpr int keyByteCount = 32;
    // The first part of every draft's envelope context, then "|" and the id. Fixed once drafts
    // exist: another label makes every stored draft unreadable.
    static constexpr std::string_view contextLabel = "ombry.editor-draft.v1";
    static_assert(contextLabel.size() == 21);

    struct Inventory {
        std::vector<EditorDraft> drafts;  // newest updatedAt first
        std::size_t unreadableFiles = 0;
    };

    // A store on a folder with a given key; prepares the folder (created 0700 with its parents;
    // a creation failure throws std::system_error; an unsafe folder unsafeLocation).
    EditorDraftStore(std::filesystem::path directory, OmbryCrypto::SymmetricKey key);

    // The store whose key is the keychain item (service, keyAccount, accessGroup), 32 bytes, the
    // default policy, no backup: unavailable for an empty group or one holding "$(".
    static asio::awaitable<std::shared_ptr<EditorDraftStore>> keychain(
        std::filesystem::path directory, std::string accessGroup, std::string service);

    // The common opening: when the folder holds anything besides ".lock" the key must exist
    // (missingKey, no key is made); otherwise the key is loaded or made. Key-store failures pass.
    static asio::awaitable<std::shared_ptr<EditorDraftStore>> make(
        std::filesystem::path directory,
        std::shared_ptr<const VarekSecurity::SymmetricKeyStore> keyStore);

    // Seals and writes the draft, replacing the draft of the same id.
    void save(const EditorDraft& draft);
    Inventory inventory();
    // Deletes every file of an id, each final one only after it opened.
    void remove(const VarekAICore::UUID& id);
    // The inventory; invalidDraft when any file was unreadable.
    void verify();

    const std::filesystem::path& directory() const { return directory_; }

    // The final file name of an id and the envelope context of an id.
    static std::string fileName(const VarekAICore::UUID& id);
    static std::string contextFor(const VarekAICore::UUID& id);

  private:
    std::filesystem::path directory_;
    OmbryCrypto::SymmetricKey key_;
    OmbryCommon::Locked<> gate_;
};

}  // namespace OmbryLibrary
