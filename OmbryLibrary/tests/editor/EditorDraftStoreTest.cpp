/*
 * Exercises the encrypted store of editor drafts, from the JSON record of a single draft up to the
 * folder with its lock, quotas and keychain key. A draft is encoded, sealed under a key and a
 * context made from its id, and kept in a private folder. Many tests place files there directly,
 * using the same sealing as the store, to produce states that a crash or another program could
 * leave. The rule checked throughout is that a draft which cannot be opened blocks changes and is
 * counted in the inventory, but is not overwritten or deleted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/editor/EditorDraftStore.h"
#include "OmbryLibrary/tests/support/AsyncWait.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/CommandOutput.h"
#include "OmbryLibrary/tests/support/FailureCaseOf.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "VarekSecurity/envelope/Envelope.h"
#include "VarekSecurity/keychain/KeychainPolicy.h"
#include "VarekSecurity/keychain/KeychainSymmetricKeyStore.h"
#include "VarekSecurity/keychain/SystemKeychainBackend.h"
#include "platform/keychain/testing/TestKeyring.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using Store = EditorDraftStore;
using Case = EditorDraftFailureCase;
using Bytes = std::vector<std::uint8_t>;
using Testing::TemporaryFolder;
using Testing::waitUntil;
using VarekAICore::UUID;

constexpr const char* accessGroup = "TESTTEAM.com.vareklab.ombry";

// Two keys are equal exactly when their fill bytes are, so keyOf(1) and keyOf(2) stand for the
// right and the wrong key.
OmbryCrypto::SymmetricKey keyOf(std::uint8_t fill) {
    return OmbryCrypto::SymmetricKey(Bytes(32, fill));
}

// The test name and process id keep the key of one test apart from those of other tests and of
// parallel runs. The suffix gives a second, unused service within the same test.
std::string service(const std::string& suffix = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test.drafts.") + info->name() + "." + std::to_string(::getpid()) + suffix;
}

// The two encodings differ on purpose, so a record that swaps them does not compare equal. Later
// tests search the encoded text for "device":42 and utf16LE, so changing these values breaks their
// replacements.
EditorDraft draftOf(std::string text, double updatedAt = 800'000'000, UUID id = UUID::random()) {
    EditorDraft draft;
    draft.id = id;
    draft.path = "/home/someone/notes.txt";
    draft.baseline.resolvedPath = draft.path;
    draft.baseline.digest.emplace();
    draft.baseline.digest->fill(7);
    draft.baseline.device = 42;
    draft.baseline.inode = 4242;
    draft.originalEncoding = EditorDocument::Encoding::utf8BOM;
    draft.encoding = EditorDocument::Encoding::utf16LE;
    draft.text = std::move(text);
    draft.updatedAt = updatedAt;
    return draft;
}

template <typename Body>
std::optional<Case> storeFailureOf(Body&& body) {
    // An empty optional is not equal to any case, so an expectation built on this also fails when
    // nothing was thrown.
    return Testing::failureCaseOf<EditorDraftFailure>(body);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // fixed list.
    std::ranges::sort(names);
    return names;
}

void writeFile(const fs::path& file, const std::string& bytes,
               fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // out before the mode changes. The mode is set explicitly because the umask would otherwise
    // decide it, and a file readable by the group is refused by the store.
    std::ofstream(file, std::ios::binary) << bytes;
    fs::permissions(file, mode);
}

// Builds the bytes of a draft file without going through a store. The context comes from the
// draft's own id, so the result opens only when it is stored under that id and read with the same
// key.
std::string sealedFile(const EditorDraft& draft, std::uint8_t keyFill = 1) {
    const auto record = draft.encoded();
    const auto sealed = VarekSecurity::Envelope::seal(
        {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()}, keyOf(keyFill),
        Store::contextFor(draft.id));
    return {sealed.begin(), sealed.end()};
}

// The test keyring has to be in place before the store asks for its key, so it is requested first.
// The keychain call is asynchronous, and the local loop is run until it yields the store or its
// failure.
std::shared_ptr<EditorDraftStore> withKeyring(const fs::path& folder, const std::string& name) {
    OmbryKeychain::Testing::TestKeyring::shared();
    OmbryAsync::ManualRunLoop loop;
    return Testing::runAndWait(loop, Store::keychain(folder, accessGroup, name));
}

TEST(EditorDraftTest, theRecordKeepsEveryFieldAndItsKeysInOrder) {
    // The accented letter tests text beyond ASCII, and 123.5 has an exact binary form, so the time
    // can be compared for equality.
    const auto draft = draftOf("héllo\n", 123.5);
    const auto json = draft.encoded();
    EXPECT_TRUE(json.starts_with("{\"version\":1,\"id\":\"" + draft.id.text() + "\",\"path\":"));
    // The digest is 32 bytes of value 7. Three such bytes give "BwcH", so ten groups and the last
    // two bytes end in "Bwc=".
    EXPECT_NE(json.find("\"digest\":\"BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc=\""),
              std::string::npos);
    EXPECT_EQ(EditorDraft::decoded(json), draft);
    auto fresh = draft;
    // A baseline for a file that does not exist yet has no digest, device or inode. Absent values
    // are left out of the record and must come back as absent, not as zero.
    fresh.baseline = {fs::path("/new/file"), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(fresh.encoded().find("inode"), std::string::npos);
    EXPECT_EQ(EditorDraft::decoded(fresh.encoded()), fresh);
}

TEST(EditorDraftTest, validationRefusesWhatTheRecordMayNotHold) {
    struct Row {
        const char* what;
        std::function<void(EditorDraft&)> change;
    };
    // Each row changes one field of a valid draft. The long path is a slash plus maximumPathBytes
    // letters, one byte over the limit. Infinity and NaN are refused because JSON has no number
    // for them.
    const std::vector<Row> rows = {
        {"version 2", [](EditorDraft& d) { d.version = 2; }},
        {"relative path", [](EditorDraft& d) { d.path = "notes.txt"; }},
        {"NUL in path", [](EditorDraft& d) { d.path = std::string("/a\0b", 4); }},
        {"long path",
         [](EditorDraft& d) { d.path = "/" + std::string(EditorDraft::maximumPathBytes, 'a'); }},
        {"long text",
         [](EditorDraft& d) { d.text.assign(EditorDraft::maximumTextBytes + 1, 'x'); }},
        {"infinite time", [](EditorDraft& d) { d.updatedAt = INFINITY; }},
        {"no time", [](EditorDraft& d) { d.updatedAt = NAN; }},
    };
    for (const auto& row : rows) {
        // A new draft for each row keeps one change from hiding another.
        auto draft = draftOf("x");
        row.change(draft);
        EXPECT_EQ(storeFailureOf([&] { draft.validate(); }), Case::invalidDraft) << row.what;
    }
    auto longest = draftOf("");
    // Here the slash is included in the count, so the path is exactly at the limit and must pass.
    longest.path = "/" + std::string(EditorDraft::maximumPathBytes - 1, 'a');
    EXPECT_NO_THROW(longest.validate());
}

TEST(EditorDraftTest, damagedRecordsAreInvalid) {
    const auto good = draftOf("x").encoded();
    for (std::string damaged :
         {std::string("not json"), std::string("[]"), good.substr(0, good.size() / 2),
          std::string("{\"version\":1}"), [&] {
              // Both names have seven characters and the text remains well-formed JSON, so only
              // the unknown encoding can cause the refusal.
              auto text = good;
              text.replace(text.find("utf16LE"), 7, "ebcdic!");
              return text;
          }()}) {
        EXPECT_EQ(storeFailureOf([&] { EditorDraft::decoded(damaged); }), Case::invalidDraft)
            << damaged.substr(0, 60);
    }
}

TEST(EditorDraftTest, hostileRecordsAreInvalidAndNeverCrash) {
    const auto good = draftOf("x").encoded();
    // If the searched text is absent, find gives npos and replace throws std::out_of_range. A
    // change in the record's format therefore fails the test instead of quietly testing an
    // unchanged record.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        auto text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<std::string> hostile = {
        std::string(100'000, '[') + std::string(100'000, ']'),
        replaced("\"version\":1", "\"version\":\"1\""),
        replaced("\"version\":1", "\"version\":1e999"),
        replaced("\"device\":42", "\"device\":-42"),
        replaced("\"device\":42", "\"device\":184467440737095516160"),
        replaced("\"text\":\"x\"", "\"text\":\"\xff\xfe\""),
        replaced("\"text\":\"x\"", "\"text\":\"\\ud800\""),
        replaced("\"id\":\"", "\"id\":\"not-"),
        replaced("\"digest\":\"", "\"digest\":\"!!"),
        replaced("\"baseline\":{", "\"baseline\":[{"),
        std::string("{\"version\":1,\"id\":null}"),
        std::string(1, '\0'),
    };
    for (const auto& record : hostile)
        EXPECT_EQ(storeFailureOf([&] { EditorDraft::decoded(record); }), Case::invalidDraft)
            << record.substr(0, 80);
    // Unknown keys are ignored and the order is free.
    const auto reordered =
        "{\"extra\":[1,{\"a\":2}],\"text\":\"t\",\"updatedAt\":5,\"encoding\":\"utf8\","
        "\"originalEncoding\":\"latin1\",\"baseline\":{\"resolvedPath\":\"/r\"},\"path\":\"/p\","
        "\"id\":\"" +
        UUID::random().text() + "\",\"version\":1}";
    EXPECT_EQ(EditorDraft::decoded(reordered).text, "t");
}

TEST(EditorDraftStoreTest, anEmptyFolderHasNoDraftsAndSavingTwiceKeepsOneFile) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "Editor Recovery";
    // The test does not create the folder. The constructor does, and must give it mode 0700
    // whatever the umask is.
    Store store(folder, keyOf(1));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    const auto empty = store.inventory();
    EXPECT_TRUE(empty.drafts.empty());
    EXPECT_EQ(empty.unreadableFiles, 0u);

    auto draft = draftOf("first text");
    store.save(draft);
    draft.text = "second text";
    draft.updatedAt += 1;
    store.save(draft);
    // Both saves used the same id, so the second replaced the first. The exact list also shows
    // that no pending file is left after a successful save.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".lock", Store::fileName(draft.id)}));
    const auto inventory = store.inventory();
    ASSERT_EQ(inventory.drafts.size(), 1u);
    EXPECT_EQ(inventory.drafts[0], draft);
    EXPECT_EQ(fs::status(folder / Store::fileName(draft.id)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    store.remove(draft.id);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{".lock"});
    store.remove(draft.id);  // nothing left: only the folder flush
}

TEST(EditorDraftStoreTest, theInventoryListsNewestFirstAndNoTextIsReadableOnDisk) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    Store store(folder, keyOf(1));
    // The times are out of order on purpose: a listing in the order of saving would put 200 first
    // or last, not in the middle.
    store.save(draftOf("older secret words", 100));
    store.save(draftOf("newer secret words", 300));
    store.save(draftOf("middle secret words", 200));
    const auto inventory = store.inventory();
    ASSERT_EQ(inventory.drafts.size(), 3u);
    EXPECT_EQ(inventory.drafts[0].text, "newer secret words");
    EXPECT_EQ(inventory.drafts[2].text, "older secret words");
    // The glob stands outside the quotes so that the shell expands it; it skips names that start
    // with a dot, such as .lock. A run of six characters is enough to find "secret", and the path
    // is searched for as well because it is also private.
    const auto found = Testing::commandOutput("strings -n 6 '" + folder.string() + "'/*");
    EXPECT_EQ(found.find("secret"), std::string::npos);
    EXPECT_EQ(found.find("notes.txt"), std::string::npos);
}

TEST(EditorDraftStoreTest, aDraftOpensOnlyUnderItsOwnIdAndKey) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    Store store(folder, keyOf(1));
    const auto draft = draftOf("text");
    store.save(draft);
    // Moved to another id's name: it does not open there, and is neither used nor deleted.
    const auto other = UUID::random();
    // The bytes stay the same. Only the id in the name changes, and with it the context needed to
    // open the file.
    fs::rename(folder / Store::fileName(draft.id), folder / Store::fileName(other));
    auto inventory = store.inventory();
    EXPECT_TRUE(inventory.drafts.empty());
    EXPECT_EQ(inventory.unreadableFiles, 1u);
    EXPECT_EQ(storeFailureOf([&] { store.verify(); }), Case::invalidDraft);
    // One unreadable file also stops the save of an unrelated new draft.
    EXPECT_EQ(storeFailureOf([&] { store.save(draftOf("new")); }), Case::invalidDraft);
    EXPECT_EQ(storeFailureOf([&] { store.remove(other); }), Case::invalidDraft);
    EXPECT_TRUE(fs::exists(folder / Store::fileName(other)));
    fs::rename(folder / Store::fileName(other), folder / Store::fileName(draft.id));

    // Another key: nothing opens, nothing is overwritten or removed.
    Store foreign(folder, keyOf(2));
    EXPECT_EQ(foreign.inventory().unreadableFiles, 1u);
    // The bytes are compared because a failed save that had already replaced the file would still
    // report the right case.
    const auto before = Testing::contentsOf(folder / Store::fileName(draft.id));
    EXPECT_EQ(storeFailureOf([&] { foreign.save(draft); }), Case::invalidDraft);
    EXPECT_EQ(storeFailureOf([&] { foreign.remove(draft.id); }), Case::invalidDraft);
    EXPECT_EQ(Testing::contentsOf(folder / Store::fileName(draft.id)), before);
    // The rightful key still opens the draft, so the refused calls did no harm.
    EXPECT_EQ(store.inventory().drafts.at(0), draft);
}

TEST(EditorDraftStoreTest, unsafeFoldersAndFilesStopEveryOperation) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    Store store(folder, keyOf(1));
    const auto draft = draftOf("text");
    store.save(draft);
    // The removal uses the id of a draft that really exists, so it cannot end early for want of a
    // file.
    const auto everyOperation = [&](Case expected, const char* what) {
        EXPECT_EQ(storeFailureOf([&] { store.save(draftOf("x")); }), expected) << what;
        EXPECT_EQ(storeFailureOf([&] { store.remove(draft.id); }), expected) << what;
        EXPECT_EQ(storeFailureOf([&] { store.inventory(); }), expected) << what;
    };

    // The mode is changed after the store was opened, so each operation has to check the folder
    // again and not rely on the constructor's check.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    everyOperation(Case::unsafeLocation, "mode 0755");
    // Opening an existing folder with a wide mode is refused. The mode is not corrected, in
    // contrast to a folder the constructor makes itself.
    EXPECT_EQ(storeFailureOf([&] { Store(folder, keyOf(1)); }), Case::unsafeLocation);
    fs::permissions(folder, fs::perms::owner_all);

    // A name that does not belong in the folder stops the inventory too, while a damaged draft
    // under a proper name is only counted there.
    writeFile(folder / "notes.txt", "foreign");
    everyOperation(Case::invalidDraft, "a foreign name");
    fs::remove(folder / "notes.txt");

    // The second name raises the link count to 2, and changes could then be made through a path
    // outside the private folder. Removing that name later brings the count back to 1 and makes
    // the draft readable again.
    fs::create_hard_link(folder / Store::fileName(draft.id), temporary.path / "second-link");
    EXPECT_EQ(storeFailureOf([&] { store.save(draftOf("x")); }), Case::unsafeLocation);
    EXPECT_EQ(storeFailureOf([&] { store.remove(draft.id); }), Case::unsafeLocation);
    EXPECT_EQ(store.inventory().unreadableFiles, 1u);  // kept and counted
    fs::remove(temporary.path / "second-link");

    // The link leads to a folder that is itself acceptable, so the refusal is about the link and
    // shows that it is not followed.
    fs::create_directory_symlink(folder, temporary.path / "linked");
    EXPECT_EQ(storeFailureOf([&] { Store(temporary.path / "linked", keyOf(1)); }),
              Case::unsafeLocation);
    EXPECT_EQ(store.inventory().drafts.at(0), draft);
}

TEST(EditorDraftStoreTest, damagedFinalDraftsAreCountedAndNeverOverwritten) {
    const auto draft = draftOf("good");
    const auto sealed = sealedFile(draft);
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> make;
        // The case expected from save and remove. The inventory does not throw for these rows and
        // reports one unreadable file instead.
        Case saveFailure;
    };
    // Size is told apart from content: one byte over maximumDraftBytes is a quota failure, whereas
    // a file of permitted size that does not open is an invalid draft. The symbolic link leads to
    // a properly sealed draft, so only the link itself can be the reason.
    const std::vector<Row> rows = {
        {"truncated", [&](const fs::path& f) { writeFile(f, sealed.substr(0, sealed.size() / 2)); },
         Case::invalidDraft},
        {"foreign bytes", [&](const fs::path& f) { writeFile(f, std::string(500, 'f')); },
         Case::invalidDraft},
        {"empty", [&](const fs::path& f) { writeFile(f, ""); }, Case::invalidDraft},
        {"oversized",
         [&](const fs::path& f) { writeFile(f, std::string(Store::maximumDraftBytes + 1, 'o')); },
         Case::quota},
        {"a symbolic link",
         [&](const fs::path& f) {
             // Two levels up is the temporary folder, outside the drafts folder, so the target
             // does not add a third name to the listing checked below.
             writeFile(f.parent_path().parent_path() / "elsewhere", sealed);
             fs::create_symlink(f.parent_path().parent_path() / "elsewhere", f);
         },
         Case::unsafeLocation},
    };
    for (const auto& row : rows) {
        TemporaryFolder temporary;
        const auto folder = temporary.path / "drafts";
        Store store(folder, keyOf(1));
        const auto file = folder / Store::fileName(draft.id);
        row.make(file);
        // Reading through the link would give the target's bytes and not those of the entry, so a
        // link is left out of the comparison.
        const auto before = fs::is_symlink(file) ? std::string() : Testing::contentsOf(file);
        const auto inventory = store.inventory();
        EXPECT_TRUE(inventory.drafts.empty()) << row.what;
        EXPECT_EQ(inventory.unreadableFiles, 1u) << row.what;
        // A save under another id and one under the damaged file's own id are both tried. The
        // second would be the one to overwrite it.
        EXPECT_EQ(storeFailureOf([&] { store.save(draftOf("other")); }), row.saveFailure)
            << row.what;
        EXPECT_EQ(storeFailureOf([&] { store.save(draft); }), row.saveFailure) << row.what;
        EXPECT_EQ(storeFailureOf([&] { store.remove(draft.id); }), row.saveFailure) << row.what;
        if (!fs::is_symlink(file)) {
            EXPECT_EQ(Testing::contentsOf(file), before) << row.what;
        }
        // The damaged entry is still there and the refused saves left no pending file.
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".lock", Store::fileName(draft.id)}))
            << row.what;
    }
}

TEST(EditorDraftStoreTest, limitsOfSizeAndCountAreQuota) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    Store store(folder, keyOf(1));
    auto tooLong = draftOf("");
    // The text limit belongs to the draft's validation, hence invalidDraft. The quota case is for
    // limits of the store.
    tooLong.text.assign(EditorDraft::maximumTextBytes + 1, 'x');
    EXPECT_EQ(storeFailureOf([&] { store.save(tooLong); }), Case::invalidDraft);
    // Within the text limit but escaped beyond the record limit.
    auto escaped = draftOf("");
    escaped.text.assign(EditorDraft::maximumTextBytes / 4, '\x01');
    EXPECT_EQ(storeFailureOf([&] { store.save(escaped); }), Case::quota);

    std::vector<EditorDraft> drafts;
    for (std::size_t i = 0; i < Store::maximumDrafts; ++i) {
        drafts.push_back(draftOf("draft " + std::to_string(i), double(i)));
        // The files are written directly, which fills the folder to its limit without a save for
        // each draft.
        writeFile(folder / Store::fileName(drafts.back().id), sealedFile(drafts.back()));
    }
    // Only a new id adds to the count, so this save is refused while the replacement below passes.
    EXPECT_EQ(storeFailureOf([&] { store.save(draftOf("the 101st")); }), Case::quota);
    auto replacement = drafts.front();
    replacement.text = "replaced";
    EXPECT_NO_THROW(store.save(replacement));  // replacing is allowed at any count
    EXPECT_EQ(store.inventory().drafts.size(), Store::maximumDrafts);

    // With 100 drafts and a limit of 110 names this adds 10 pending names. The .lock file counts
    // as well, so 100 + 10 + 1 = 111 is one name too many.
    for (std::size_t i = 0; i < Store::maximumListedNames - Store::maximumDrafts; ++i)
        writeFile(folder / (".pending-" + UUID::random().text() + "-" + UUID::random().text()), "");
    EXPECT_EQ(storeFailureOf([&] { store.inventory(); }), Case::quota);  // 111 names
}

TEST(EditorDraftStoreTest, aLockHeldByAnotherProcessMakesOperationsBusy) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    Store store(folder, keyOf(1));
    const auto draft = draftOf("text");
    store.save(draft);
    const auto holding = temporary.path / "holding";
    // The -o option closes the lock's descriptor before the command runs, so only the flock
    // process holds the lock. It waits for the shell, which ends once the marker file is gone.
    Testing::ChildProcess holder({"/usr/bin/flock", "-x", "-o", (folder / ".lock").string(),
                                  "/bin/sh", "-c",
                                  "touch '" + holding.string() + "'; while [ -e '" +
                                      holding.string() + "' ]; do sleep 0.02; done"});
    // The marker is created by the command under the lock, so its existence proves that the lock
    // is held. Without this wait the calls below could run first and succeed.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(holding); }));
    // A held lock must lead to a prompt failure. A store that waited for it would hang here,
    // because the lock is released only further down.
    EXPECT_EQ(storeFailureOf([&] { store.inventory(); }), Case::busy);
    EXPECT_EQ(storeFailureOf([&] { store.save(draftOf("x")); }), Case::busy);
    EXPECT_EQ(storeFailureOf([&] { store.remove(draft.id); }), Case::busy);
    fs::remove(holding);
    int status = 0;
    // The child is reaped here, after which its pid may be reused. That is why forget follows at
    // once.
    ASSERT_EQ(::waitpid(holder.pid(), &status, 0), holder.pid());
    holder.forget();
    // Only busy is retried. Any other failure ends the wait and then shows up in the inventory
    // call after it.
    EXPECT_TRUE(waitUntil([&] {
        try {
            store.inventory();
            return true;
        } catch (const EditorDraftFailure& failure) {
            return failure.failureCase() != Case::busy;
        }
    }));
    EXPECT_EQ(store.inventory().drafts.at(0), draft);
}

// The draft's id comes first, so a pending file can be matched to its final draft. The random
// second id lets several pending copies of one draft exist side by side.
fs::path pendingName(const fs::path& folder, const UUID& id) {
    return folder / (".pending-" + id.text() + "-" + UUID::random().text());
}

TEST(EditorDraftStoreTest, leftoverPendingFilesAreListedRemovedOrKept) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    Store store(folder, keyOf(1));
    // A complete pending copy newer than its final draft wins; an older one loses.
    auto final = draftOf("final", 100);
    store.save(final);
    auto newer = final;
    newer.text = "pending and newer";
    newer.updatedAt = 200;
    const auto newerFile = pendingName(folder, final.id);
    writeFile(newerFile, sealedFile(newer));
    // A pending copy of a crash with no final file is listed on its own.
    const auto orphan = draftOf("only copy", 50);
    // Its name and its sealed context carry the same id. Otherwise the copy would not open and
    // would count as damaged.
    writeFile(pendingName(folder, orphan.id), sealedFile(orphan));
    // Read whole but damaged: removed.
    const auto damaged = pendingName(folder, UUID::random());
    writeFile(damaged, "half a draft");
    // Unreadable (not private): kept and counted, it may be the only copy of its text.
    const auto unreadable = pendingName(folder, UUID::random());
    // The content is properly sealed, so the group's read permission is the only reason it cannot
    // be used.
    writeFile(unreadable, sealedFile(draftOf("kept")),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const auto inventory = store.inventory();
    // The final draft and its newer pending copy share an id and appear as one entry. With the
    // orphan that makes two.
    ASSERT_EQ(inventory.drafts.size(), 2u);
    EXPECT_EQ(inventory.drafts[0], newer);
    EXPECT_EQ(inventory.drafts[1], orphan);
    EXPECT_EQ(inventory.unreadableFiles, 1u);
    EXPECT_FALSE(fs::exists(damaged));
    EXPECT_TRUE(fs::exists(unreadable));
    // Listing the newer copy does not move it into the place of the final draft. The file stays
    // until a later change deals with it.
    EXPECT_TRUE(fs::exists(newerFile));

    // Removing an id removes its pending copies too.
    fs::permissions(unreadable, fs::perms::owner_read | fs::perms::owner_write);
    store.remove(final.id);
    // Both files must go. A pending copy left behind would be listed again as an orphan, and the
    // removed draft would return.
    EXPECT_FALSE(fs::exists(newerFile));
    EXPECT_FALSE(fs::exists(folder / Store::fileName(final.id)));
}

TEST(EditorDraftStoreTest, aPendingFileBeyondTheByteBudgetIsKept) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    Store store(folder, keyOf(1));
    // The pending draft is intact. If it is not read for lack of budget, that must not be taken
    // for damage, which would delete it.
    const auto pending = draftOf(std::string(8 * 1024 * 1024, 'p'));
    const auto pendingFile = pendingName(folder, pending.id);
    writeFile(pendingFile, sealedFile(pending));
    // Six damaged finals of 22 MiB pass the budget wherever the pending file is listed.
    for (int i = 0; i < 6; ++i)
        writeFile(folder / Store::fileName(UUID::random()), std::string(22 * 1024 * 1024, 'z'));
    const auto inventory = store.inventory();
    EXPECT_TRUE(fs::exists(pendingFile));
    // Directory order decides whether the pending file is read within the budget and listed, or
    // left unread and counted. Only the sum is fixed: six damaged files and this one.
    EXPECT_EQ(inventory.drafts.size() + inventory.unreadableFiles, 7u);
}

TEST(EditorDraftStoreTest, theKeychainStoreNeverReplacesAMissingKeyWhileDraftsExist) {
    TemporaryFolder temporary;
    const auto folder = temporary.path / "drafts";
    // The folder is still empty, so this first call may create the key.
    const auto store = withKeyring(folder, service());
    const auto draft = draftOf("kept under the keychain key");
    store->save(draft);
    // A second store for the same service must find the stored key. With a newly made one the
    // draft would not open.
    EXPECT_EQ(withKeyring(folder, service())->inventory().drafts.at(0), draft);

    // Another service stands for a deleted key: drafts exist, so no key is made.
    EXPECT_EQ(storeFailureOf([&] { withKeyring(folder, service(".deleted")); }), Case::missingKey);
    // Looks up the same keychain item without the store, to show that the refused call did not
    // leave a new key behind. Such a key would turn the missing key into a wrong one at the next
    // start.
    const VarekSecurity::KeychainSymmetricKeyStore deleted(
        std::make_shared<VarekSecurity::SystemKeychainBackend>(),
        VarekSecurity::KeychainItemKey{service(".deleted"), std::string(Store::keyAccount),
                                       accessGroup},
        VarekSecurity::KeychainPolicy::defaultPolicy(), Store::keyByteCount, false);
    EXPECT_FALSE(deleted.existingKeyBlocking().has_value());
    EXPECT_TRUE(fs::exists(folder / Store::fileName(draft.id)));

    // An empty access group, or one that still contains a $(...) placeholder, is refused as
    // unavailable. The folder holds drafts and the service has a key, so a wrong group is not
    // reported as a missing key.
    for (const char* group : {"", "TEAM.$(BUNDLE)"}) {
        OmbryAsync::ManualRunLoop loop;
        EXPECT_EQ(storeFailureOf([&] {
                      Testing::runAndWait(loop, Store::keychain(folder, group, service()));
                  }),
                  Case::unavailable);
    }
}

TEST(EditorDraftStoreTest, everyFailureHasItsSentence) {
    using F = EditorDraftFailure;
    // These sentences are compared in full, with the error number placed inside the text, so any
    // change of wording has to be made here as well.
    EXPECT_STREQ(F::io(28).what(),
                 "Recovery could not be saved or read (errno 28). Existing drafts were retained.");
    EXPECT_STREQ(F(Case::busy).what(),
                 "Recovery is busy. Retry after pending recovery work finishes.");
    EXPECT_STREQ(F(Case::missingKey).what(),
                 "The recovery key is missing. Existing drafts were retained; no replacement key "
                 "was created.");
}

}  // namespace
}  // namespace OmbryLibrary
