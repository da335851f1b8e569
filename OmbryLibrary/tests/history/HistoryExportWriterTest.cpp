// The owner-only writer against the real file system: modes, POSIX ACLs read back by getfacl,
// the private folder's removal, a destination changed by another process in the window between
// the inspections, links and unusable folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "OmbryLibrary/files/EditorDocument.h"
#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using Testing::contentsOf;
using Case = EditorDocumentFailureCase;

// The standard output of a shell command, which must succeed.
std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (const auto count = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, count);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The entries getfacl lists beyond the owner, group and other of the mode.
std::vector<std::string> extendedEntries(const fs::path& path) {
    std::vector<std::string> extended;
    const std::string listing = outputOf("getfacl -cp " + quoted(path));
    for (std::size_t at = 0, end; (end = listing.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const std::string line = listing.substr(at, end - at);
        if (line.empty()) continue;
        if (line.starts_with("user::") || line.starts_with("group::") ||
            line.starts_with("other::"))
            continue;
        extended.push_back(line);
    }
    return extended;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

Case failureOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const EditorDocument::Failure& failure) {
        return failure.failureCase();
    }
    ADD_FAILURE() << "written";
    return Case::unrepresentable;
}

class HistoryExportWriterTest : public ::testing::Test {
  protected:
    Testing::TemporaryFolder folder{"ombry-export-writer"};
    fs::path destination = folder.path / "Ombry-redacted-history.json";
};

TEST_F(HistoryExportWriterTest, newFileIsOwnerOnlyWithoutExtendedEntries) {
    // The folder hands a default ACL to everything made in it; the export must not inherit it.
    run("setfacl -d -m u:nobody:rwx,g:nogroup:rx " + quoted(folder.path));
    run("setfacl -m u:nobody:rwx " + quoted(folder.path));
    ASSERT_FALSE(extendedEntries(folder.path).empty());
    HistoryExport::write("{\"version\":1}\n", destination);
    EXPECT_EQ(contentsOf(destination), "{\"version\":1}\n");
    struct stat info {};
    ASSERT_EQ(::stat(destination.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(extendedEntries(destination), std::vector<std::string>{});
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"Ombry-redacted-history.json"});
}

TEST_F(HistoryExportWriterTest, replacesAnExportAtomically) {
    std::ofstream(destination) << "old export";
    fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
    struct stat before {};
    ASSERT_EQ(::stat(destination.c_str(), &before), 0);
    HistoryExport::write("new export", destination);
    struct stat after {};
    ASSERT_EQ(::stat(destination.c_str(), &after), 0);
    EXPECT_EQ(contentsOf(destination), "new export");
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"Ombry-redacted-history.json"});
    // The session archives' text export uses its own template the same way.
    HistoryExport::writeOwnerOnly("text", folder.path / "archive.txt", ".ombry-export-XXXXXX");
    EXPECT_EQ(contentsOf(folder.path / "archive.txt"), "text");
}

TEST_F(HistoryExportWriterTest, aDestinationChangedByAnotherProcessIsNeverReplaced) {
    struct Change {
        const char* name;
        bool existsFirst;
        std::string command;  // run by sh in the window; DEST names the destination
        std::optional<std::string> left;
    };
    const Change changes[] = {
        {"rewritten in place", true, "printf other > \"$DEST\"", "other"},
        {"replaced by rename", true, "printf other > \"$DEST.new\" && mv \"$DEST.new\" \"$DEST\"",
         "other"},
        {"same bytes, new file", true, "printf old > \"$DEST.new\" && mv \"$DEST.new\" \"$DEST\"",
         "old"},
        {"removed", true, "rm \"$DEST\"", std::nullopt},
        {"created", false, "printf other > \"$DEST\"", "other"},
    };
    for (const auto& change : changes) {
        fs::remove(destination);
        if (change.existsFirst) std::ofstream(destination) << "old";
        const auto write = [&] {
            HistoryExport::writeOwnerOnly(
                "mine", destination, HistoryExport::temporaryTemplate, [&] {
                    run("DEST=" + quoted(destination) + " sh -c '" +
                        std::regex_replace(change.command, std::regex("'"), "'\\''") + "'");
                });
        };
        EXPECT_EQ(failureOf(write), Case::changed) << change.name;
        EXPECT_EQ(fs::exists(destination), change.left.has_value()) << change.name;
        if (change.left) {
            EXPECT_EQ(contentsOf(destination), *change.left) << change.name;
        }
        for (const auto& name : namesIn(folder.path))
            EXPECT_FALSE(name.starts_with(".ombry-history-export-")) << change.name;
    }
}

TEST_F(HistoryExportWriterTest, aSymbolicLinkIsNotFollowed) {
    const auto victim = folder.path / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, destination);
    EXPECT_EQ(failureOf([&] { HistoryExport::write("mine", destination); }), Case::notRegular);
    EXPECT_EQ(contentsOf(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(destination));
    fs::remove(destination);
    fs::create_symlink(folder.path / "missing", destination);
    EXPECT_EQ(failureOf([&] { HistoryExport::write("mine", destination); }), Case::notRegular);
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
    EXPECT_EQ(namesIn(folder.path),
              (std::vector<std::string>{"Ombry-redacted-history.json", "victim"}));
    // Links in the folder's path are resolved: the file lands in the real folder.
    fs::create_directories(folder.path / "real");
    fs::create_directory_symlink(folder.path / "real", folder.path / "alias");
    HistoryExport::write("through", folder.path / "alias" / "export.json");
    EXPECT_EQ(contentsOf(folder.path / "real" / "export.json"), "through");
}

TEST_F(HistoryExportWriterTest, unusableDestinationsLeaveNothingBehind) {
    std::ofstream(folder.path / "binary", std::ios::binary) << std::string("a\0b", 3);
    fs::create_directories(folder.path / "folder");
    struct Unusable {
        const char* name;
        fs::path destination;
        Case failure;
    };
    const Unusable cases[] = {
        {"vanished folder", folder.path / "gone" / "export.json", Case::io},
        {"a folder", folder.path / "folder", Case::notRegular},
        {"binary file", folder.path / "binary", Case::binary},
        // Nothing can be created in /proc, not even by root.
        {"unwritable folder", "/proc/ombry-export.json", Case::io},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(failureOf([&] { HistoryExport::write("mine", test.destination); }), test.failure)
            << test.name;
    }
    EXPECT_EQ(contentsOf(folder.path / "binary"), std::string("a\0b", 3));
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"binary", "folder"}));
    EXPECT_TRUE(fs::is_empty(folder.path / "folder"));
    EXPECT_FALSE(fs::exists("/proc/ombry-export.json"));
}

}  // namespace
}  // namespace OmbryLibrary
