/*
 * Checks how the actions file is watched, read and created on disk. Each test works in its own
 * temporary folder, and reloadIfChanged returns the document in force plus an optional warning.
 * The object remembers the last good document and the last error between calls, so the order of
 * writes and reloads within a test matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "OmbryLibrary/config/UserActionsError.h"
#include "OmbryLibrary/config/UserActionsFile.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::UserActionsDocument;
using OmbryLibrary::UserActionsFile;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string good = "[[action]]\nid = \"a\"\ntitle = \"A\"\ninsert = \"ls\"\n";

// Moves the modification date, so the change is seen even within one clock tick.
void touch(const fs::path& file, int seconds) {
    // Callers pass 1, 2 and 3 in turn, so each write gets a later date than the one before.
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

}  // namespace

TEST(UserActionsFileTest, KeepsTheLastGoodActionsAndWarnsOncePerChange) {
    TemporaryFolder folder;
    UserActionsFile file(folder.path / "actions.toml");
    // A file that does not exist is a normal state: an empty document and no warning.
    auto first = file.reloadIfChanged();
    EXPECT_EQ(first.document, UserActionsDocument{});
    EXPECT_FALSE(first.warning);

    writeFile(file.url(), good);
    touch(file.url(), 1);
    auto read = file.reloadIfChanged();
    ASSERT_EQ(read.document.actions.size(), 1u);
    EXPECT_FALSE(read.warning);

    // 201 unclosed brackets are invalid TOML and also nest deeply, so the parser must answer with
    // an error and not run out of stack.
    writeFile(file.url(), "schema_version = 1\n" + std::string(201, '['));
    touch(file.url(), 2);
    auto broken = file.reloadIfChanged();
    EXPECT_EQ(broken.document.actions.size(), 1u);
    EXPECT_EQ(broken.warning, "actions.toml: not valid TOML The previous actions are kept.");
    EXPECT_EQ(file.lastError(), "actions.toml: not valid TOML");
    // Nothing changed on disk, so the warning is not repeated, yet the kept action is still
    // returned.
    auto again = file.reloadIfChanged();
    EXPECT_EQ(again.document.actions.size(), 1u);
    EXPECT_FALSE(again.warning);

    // A different fault in a newly changed file warns again; 70000 bytes is above the limit of
    // 65536.
    writeFile(file.url(), std::string(70000, '#'));
    touch(file.url(), 3);
    EXPECT_EQ(file.reloadIfChanged().warning,
              "actions.toml exceeds the 64 KB limit. The previous actions are kept.");

    // Deleting the file counts as a wish for no actions, unlike breaking it: the kept document is
    // dropped and the error cleared.
    fs::remove(file.url());
    auto gone = file.reloadIfChanged();
    EXPECT_EQ(gone.document, UserActionsDocument{});
    EXPECT_FALSE(gone.warning);
    EXPECT_FALSE(file.lastError());
}

TEST(UserActionsFileTest, AFifoOrFolderIsRefusedWithoutBlocking) {
    TemporaryFolder folder;
    const fs::path path = folder.path / "actions.toml";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    UserActionsFile file(path);
    // Opening a FIFO for reading normally blocks until a writer appears, so the reload runs on
    // another thread and must be ready within 10 seconds.
    auto reading = std::async(std::launch::async, [&] { return file.reloadIfChanged(); });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reading.get().warning,
              "actions.toml could not be read. The previous actions are kept.");

    fs::remove(path);
    // A folder now takes the same path, which counts as a change and so warns again.
    fs::create_directory(path);
    EXPECT_EQ(file.reloadIfChanged().warning,
              "actions.toml could not be read. The previous actions are kept.");

    // A symbolic link to a regular file is read.
    fs::remove(path);
    writeFile(folder.path / "real.toml", good);
    fs::create_symlink(folder.path / "real.toml", path);
    EXPECT_EQ(file.reloadIfChanged().document.actions.size(), 1u);
}

TEST(UserActionsFileTest, TemplateIsWrittenOncePrivately) {
    TemporaryFolder folder;
    UserActionsFile file(folder.path / "new" / "actions.toml");
    // The folder "new" does not exist yet, so the call has to create it as well.
    file.createTemplateIfMissing();
    EXPECT_EQ(contentsOf(file.url()), UserActionsFile::templateText);
    struct stat status {};
    ASSERT_EQ(::stat(file.url().c_str(), &status), 0);
    // The mask drops the file-type bits and leaves the permissions: owner only, for the file and
    // for its folder.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.url().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(UserActionsDocument::parse(contentsOf(file.url())), UserActionsDocument{});

    // Even an empty file is the user's own and must not be filled again.
    writeFile(file.url(), "");
    file.createTemplateIfMissing();
    EXPECT_EQ(contentsOf(file.url()), "");

    // The parent path is a regular file, so no folder can be made there and the failure must reach
    // the caller.
    UserActionsFile blocked(folder.path / "new" / "actions.toml" / "x.toml");
    EXPECT_ANY_THROW(blocked.createTemplateIfMissing());
}
