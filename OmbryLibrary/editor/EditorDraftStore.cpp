// The draft store's opening, sealing and its four operations; the file mechanics are in
// EditorDraftFolder.
#include "OmbryLibrary/editor/EditorDraftStore.h"

#include <algorithm>
#include <map>
#include <optional>

#include "OmbryLibrary/editor/EditorDraftFolder.h"
#include "OmbryLibrary/history/HistoryKeyProvider.h"
#include "VarekSecurity/envelope/Envelope.h"

namespace OmbryLibrary {
namespace {

using Store = EditorDraftStore;
using Failure = EditorDraftFailure;
using Case = EditorDraftFailureCase;
using VarekAICore::UUID;

bool isFinalName(std::string_view name) {
    return name.ends_with(Store::draftSuffix);
}

// The id a name stands for: the final name less its suffix, or the 36 characters after the
// pending prefix.
std::optional<UUID> idOfName(std::string_view name) {
    // The suffix is tested first, so a final name keeps everything before it as the id; parse
    // yields no id when that part is not a UUID.
    if (isFinalName(name))
        return UUID::parse(name.substr(0, name.size() - Store::draftSuffix.size()));
    constexpr std::size_t uuidLength = 36;
    // save() writes ".pending-", the draft id, "-" and a random id. The prefix takes 9 characters,
    // so a name needs at least 45; the characters after them are ignored.
    if (name.size() < Store::pendingPrefix.size() + uuidLength) return std::nullopt;
    return UUID::parse(name.substr(Store::pendingPrefix.size(), uuidLength));
}

// The view borrows the bytes without copying, so it must not outlive them.
std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The draft sealed in the bytes for this id; invalidDraft for any failure.
EditorDraft openDraft(std::span<const std::uint8_t> sealed, const UUID& id,
                      const OmbryCrypto::SymmetricKey& key) {
    // Only envelope failures are translated here; whatever decoding or validation throws passes
    // through unchanged.
    try {
        // The context is rebuilt from the id in the file's name, so it must match what save()
        // sealed with: a file renamed to another id does not open.
        const auto record = VarekSecurity::Envelope::open(sealed, key, Store::contextFor(id));
        auto draft = EditorDraft::decoded(textOf(record));
        draft.validate();
        // The id inside the record must agree with the file name too, because inventory() files a
        // draft under the record's id while remove() goes by the name.
        if (draft.id != id) throw Failure(Case::invalidDraft);
        return draft;
    } catch (const VarekSecurity::Envelope::Failure&) {
        throw Failure(Case::invalidDraft);
    }
}

}  // namespace

EditorDraftStore::EditorDraftStore(std::filesystem::path directory, OmbryCrypto::SymmetricKey key)
    : directory_(std::move(directory).lexically_normal()), key_(std::move(key)) {
    prepareEditorDraftFolder(directory_);
}

std::string EditorDraftStore::fileName(const UUID& id) {
    return id.text() + std::string(draftSuffix);
}

// The label's 21 characters, "|" and a 36-character id give a context of 58 characters.
std::string EditorDraftStore::contextFor(const UUID& id) {
    return std::string(contextLabel) + "|" + id.text();
}

asio::awaitable<std::shared_ptr<EditorDraftStore>> EditorDraftStore::keychain(
    std::filesystem::path directory, std::string accessGroup, std::string service) {
    if (accessGroup.empty() || accessGroup.find("$(") != std::string::npos)
        throw Failure(Case::unavailable);
    // The key is made in the provider's size; the build stops if the two constants ever differ.
    static_assert(keyByteCount == HistoryKeyProvider::keyByteCount);
    // An asio awaitable starts only when awaited, so make() does its work on the next line, on
    // arguments already moved into its own frame.
    auto opening = make(std::move(directory), HistoryKeyProvider::keychainStore(
                                                  service, std::string(keyAccount), accessGroup));
    co_return co_await std::move(opening);
}

asio::awaitable<std::shared_ptr<EditorDraftStore>> EditorDraftStore::make(
    std::filesystem::path directory,
    std::shared_ptr<const VarekSecurity::SymmetricKeyStore> keyStore) {
    prepareEditorDraftFolder(directory);
    const auto names = editorDraftFolderNames(directory);
    // Pending files count as well as final ones: both are sealed under the key, and a newly made
    // key could open neither.
    const bool holdsDrafts =
        std::ranges::any_of(names, [](const std::string& name) { return name != lockName; });
    std::optional<OmbryCrypto::SymmetricKey> key;
    if (holdsDrafts) {
        auto existing = keyStore->existingKey();
        key = co_await std::move(existing);
        if (!key) throw Failure(Case::missingKey);
    } else {
        auto loaded = keyStore->loadOrCreateKey();
        key = co_await std::move(loaded);
    }
    co_return std::make_shared<EditorDraftStore>(std::move(directory), std::move(*key));
}

void EditorDraftStore::save(const EditorDraft& draft) {
    // Validation, encoding and sealing finish before the gate is taken, so a refused draft touches
    // no file and the folder lock covers file work only.
    draft.validate();
    const auto record = draft.encoded();
    if (record.size() > maximumRecordBytes) throw Failure(Case::quota);
    const auto sealed = VarekSecurity::Envelope::seal(
        {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()}, key_,
        contextFor(draft.id));
    // The gate comes before the folder lock. That lock never waits, so without the gate two
    // threads of this process would get busy instead of taking turns.
    gate_.withLock([&](std::monostate&) {
        const auto folder = lockEditorDraftFolder(directory_);
        const auto names = editorDraftFolderEntries(folder);
        const auto finalName = fileName(draft.id);
        // The total starts with the new file and leaves out the old file of the same id, which it
        // replaces. With 130,000,000 bytes in other files, a sealed draft of 4,217,728 bytes just
        // fits and one byte more is refused.
        std::size_t total = sealed.size();
        bool finalListed = false;
        for (const auto& name : names) {
            if (name == finalName) {
                finalListed = true;
                continue;
            }
            const auto bytes = readEditorDraftEntry(folder, name);
            total += bytes.size();
            // Pending files add to the total but are not opened, so a damaged one does not block a
            // save.
            if (!isFinalName(name)) continue;
            const auto id = idOfName(name);
            if (!id) throw Failure(Case::invalidDraft);
            // The result is dropped; the call is made for its exception. One final draft that does
            // not open stops the save before anything is written.
            openDraft(bytes, *id, key_);
        }
        if (total > maximumTotalBytes) throw Failure(Case::quota);
        // With 99 entries a new id may still be added, making 100; with 100 only an existing final
        // draft can be replaced. Pending files take up places too.
        if (!finalListed && names.size() > maximumDrafts - 1) throw Failure(Case::quota);
        // An existing draft of this id that cannot be opened is never overwritten.
        if (finalListed) openDraft(readEditorDraftEntry(folder, finalName), draft.id, key_);
        // The random part keeps the name from colliding with a pending file left by an earlier
        // save of this draft; the draft's id comes first so that idOfName() can recover it.
        const auto pending =
            std::string(pendingPrefix) + draft.id.text() + "-" + UUID::random().text();
        writeEditorDraftEntry(folder, sealed, pending, finalName);
    });
}

EditorDraftStore::Inventory EditorDraftStore::inventory() {
    return gate_.withLock([&](std::monostate&) {
        const auto folder = lockEditorDraftFolder(directory_);
        const auto names = editorDraftFolderEntries(folder);
        Inventory inventory;
        // A final file and several pending ones may hold the same id; the map keeps one draft for
        // each.
        std::map<UUID, EditorDraft> table;
        std::size_t total = 0;
        for (const auto& name : names) {
            // A pending file is the only copy of its text after a crash between its flush and
            // its rename: it is deleted only when it was read whole and does not open.
            bool readWhole = false;
            std::optional<EditorDraft> draft;
            try {
                const auto bytes = readEditorDraftEntry(folder, name);
                total += bytes.size();
                // The total only grows, so once it passes the limit no later file is opened
                // either. Those files count as unreadable, and pending ones are kept because
                // readWhole stays false.
                if (total <= maximumTotalBytes) {
                    readWhole = true;
                    const auto id = idOfName(name);
                    if (id) draft = openDraft(bytes, *id, key_);
                }
            } catch (const Failure&) {
            }
            if (!draft) {
                // A failed read leaves readWhole false, while a failed opening or a name without
                // an id leaves it true. Final files are counted and never deleted here.
                if (!isFinalName(name) && readWhole)
                    folder.unlink(name);
                else
                    ++inventory.unreadableFiles;
                continue;
            }
            const auto [found, inserted] = table.try_emplace(draft->id, *draft);
            // On equal times the draft listed first stays.
            if (!inserted && draft->updatedAt > found->second.updatedAt) found->second = *draft;
        }
        for (auto& [id, draft] : table) inventory.drafts.push_back(std::move(draft));
        // The map yields ascending ids and the sort is stable, so drafts with equal times keep a
        // fixed order.
        std::ranges::stable_sort(inventory.drafts, [](const auto& left, const auto& right) {
            return left.updatedAt > right.updatedAt;
        });
        return inventory;
    });
}

void EditorDraftStore::remove(const UUID& id) {
    gate_.withLock([&](std::monostate&) {
        const auto folder = lockEditorDraftFolder(directory_);
        for (const auto& name : editorDraftFolderEntries(folder)) {
            // An empty optional differs from every id, so names without a readable id are skipped.
            if (idOfName(name) != id) continue;
            // A final draft that does not open throws before its unlink and stays; pending files
            // of the id are deleted unopened.
            if (isFinalName(name)) openDraft(readEditorDraftEntry(folder, name), id, key_);
            if (const int error = folder.unlink(name)) throw Failure::io(error);
        }
        // One sync after the loop covers all the deletions. It also runs when no name matched, so
        // an id without files is not an error in itself.
        folder.sync();
    });
}

void EditorDraftStore::verify() {
    // This is a full inventory with its side effect: pending files that fail to open are deleted
    // and not counted, so they do not make verification fail.
    if (inventory().unreadableFiles != 0) throw Failure(Case::invalidDraft);
}

}  // namespace OmbryLibrary
