// Library files the store must not use: each makes the store unreadable, leaves the file byte for
// byte as it was through every change, and fails every change with the unreadable text.
#include <fcntl.h>
#include <unistd.h>

#include "OmbryLibrary/library/CommandLibraryFile.h"
#include "OmbryLibrary/tests/library/CommandStoreFixture.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Case = CommandStoreErrorCase;

const std::string goodRecord =
    R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t","template":"ls","createdAt":"2024-05-01T09:30:00Z"})";

std::string library(const std::string& records, const std::string& version = "1") {
    return "{\"commands\":[" + records + "],\"version\":" + version + "}";
}

TEST_F(CommandStoreTest, UnusableFilesStayUntouchedThroughEveryChange) {
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::pair<const char*, std::string> cases[] = {
        {"zero bytes", ""},
        {"version 2", library(goodRecord, "2")},
        {"version 1.0", library(goodRecord, "1.0")},
        {"version as text", library(goodRecord, "\"1\"")},
        {"no version", "{\"commands\":[]}"},
        {"no commands", "{\"version\":1}"},
        {"commands not a list", "{\"commands\":{},\"version\":1}"},
        {"a record without a title",
         library(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","template":"ls"})")},
        {"one bad record among good ones",
         library(goodRecord + "," + R"({"id":"x","title":"t","template":"ls"})")},
        {"a fractional date",
         library(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t","template":"ls",)"
                 R"("createdAt":"2024-05-01T09:30:00.250Z"})")},
        {"wrong types",
         library(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":["t"],"template":"ls"})")},
        {"invalid UTF-8",
         library(
             R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t\xff","template":"ls"})")},
        {"invalid UTF-8 outside strings", library(goodRecord) + "\xc3"},
        {"deep nesting", deep},
        {"deep nesting in an ignored key", "{\"extra\":" + std::string(200, '[') +
                                               std::string(200, ']') +
                                               ",\"commands\":[],\"version\":1}"},
        {"not JSON", "commands = []"},
        {"a JSON list", "[]"},
        {"trailing garbage", library(goodRecord) + " x"},
        {"garbage after a NUL", library(goodRecord) + std::string(1, '\0') + "garbage"},
    };
    for (const auto& [name, bytes] : cases) {
        writeFile(file, bytes);
        CommandStore store(file, true);
        EXPECT_TRUE(store.commands().empty()) << name;
        EXPECT_EQ(store.failure(), text(Case::unreadable)) << name;
        const auto id = VarekAICore::UUID::random();
        EXPECT_EQ(storeFailure([&] { store.save(makeCommand("x")); }), Case::unreadable) << name;
        EXPECT_EQ(storeFailure([&] { store.deleteCommand(id); }), Case::unreadable) << name;
        EXPECT_EQ(storeFailure([&] { store.setFavorite(true, id); }), Case::unreadable) << name;
        EXPECT_EQ(storeFailure([&] { store.importCommand(MiratCommandImport(id, "t", "ls")); }),
                  Case::unreadable)
            << name;
        store.recordUse(id);
        EXPECT_EQ(store.failure(), text(Case::unreadable)) << name;
        EXPECT_EQ(contentsOf(file), bytes) << name;
        EXPECT_FALSE(std::filesystem::exists(lockFile)) << name;
    }
}

TEST_F(CommandStoreTest, AHugeFileIsNeverReadWhole) {
    // 100 MB, sparse: reading it whole would be seen in the time and memory of this test.
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, "{");
    std::filesystem::resize_file(file, 100'000'000);
    CommandStore store(file, true);
    EXPECT_EQ(store.failure(), text(Case::unreadable));
    EXPECT_EQ(storeFailure([&] { store.save(makeCommand("x")); }), Case::unreadable);
    EXPECT_EQ(std::filesystem::file_size(file), 100'000'000u);

    // Grown past the limit after the store read it: a change, not a read.
    const std::filesystem::path other = folder.path / "other" / "commands.json";
    CommandStore grown(other, false);
    grown.save(makeCommand("first"));
    std::filesystem::resize_file(other, CommandLibraryFile::maximumBytes + 1);
    EXPECT_EQ(storeFailure([&] { grown.save(makeCommand("second")); }), Case::changed);
    EXPECT_EQ(std::filesystem::file_size(other), CommandLibraryFile::maximumBytes + 1);
}

TEST_F(CommandStoreTest, NeverWritesAFileItCouldNotReadAgain) {
    CommandStore store(file, false);
    store.save(makeCommand("first"));
    const std::string before = contentsOf(file);
    SavedCommand huge = makeCommand("huge");
    huge.abbreviation = std::string(CommandLibraryFile::maximumBytes, 'a');
    EXPECT_THROW(store.save(huge), std::system_error);
    EXPECT_EQ(store.failure(), std::error_code(EFBIG, std::generic_category()).message());
    EXPECT_EQ(contentsOf(file), before);
    EXPECT_EQ(store.commands().size(), 1u);
}

TEST_F(CommandStoreTest, ReadsAFileAtTheSizeLimit) {
    std::string bytes = library(goodRecord);
    bytes.insert(bytes.size() - 1,
                 std::string(CommandLibraryFile::maximumBytes - bytes.size(), ' '));
    writeFile(file, bytes);
    EXPECT_EQ(CommandStore(file, false).commands().size(), 1u);
    writeFile(file, bytes + " ");
    EXPECT_EQ(CommandStore(file, false).failure(), text(Case::unreadable));
}

TEST_F(CommandStoreTest, SpecialFilesAtThePathAreNotReadAndNotWaitedFor) {
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    CommandStore fifo(file, true);
    EXPECT_EQ(fifo.failure(), text(Case::unreadable));
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    CommandStore folderAtPath(file, true);
    EXPECT_EQ(folderAtPath.failure(), text(Case::unreadable));
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(CommandStoreTest, ExtraKeysAreDroppedAtTheNextWrite) {
    writeFile(file,
              library(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t","template":"ls",)"
                      R"("color":"red"})"));
    CommandStore store(file, false);
    ASSERT_EQ(store.commands().size(), 1u);
    EXPECT_FALSE(store.failure());
    store.save(makeCommand("second"));
    EXPECT_EQ(contentsOf(file).find("color"), std::string::npos);
    EXPECT_EQ(store.commands().size(), 2u);
}

}  // namespace
}  // namespace OmbryLibrary
