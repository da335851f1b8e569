// Saves against other processes and the file system: special files, files changed between open
// and save, another process's lock, and write failures forced with RLIMIT_FSIZE in a child, after
// which the original bytes are back (or in the recovery copy the failure names).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "OmbryLibrary/files/EditorDocument.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::EditorDocument;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Case = EditorDocument::Failure::Case;
namespace fs = std::filesystem;

namespace {

// Returns the whole failure, since some tests also need its error number or recovery path.
std::optional<EditorDocument::Failure> failureOf(auto&& action) {
    try {
        action();
        return std::nullopt;
    } catch (const EditorDocument::Failure& failure) {
        return failure;
    }
}

std::optional<Case> caseOf(auto&& action) {
    auto failure = failureOf(action);
    return failure ? std::optional(failure->failureCase()) : std::nullopt;
}

// Returns bare file names in sorted order, because directory_iterator promises no order and the
// result is compared with a fixed list.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Runs the save in a child whose file size limit is `limit` bytes; returns the failure's case
// (as the child's exit code) and the recovery copy it named, if any.
struct ChildResult {
    // Stays -1 when there is no pipe or the child did not exit normally, so it matches no failure
    // case.
    int exitCode = -1;
    std::string recoveryCopy;
};

// The limit applies to a whole process and could not be raised again without privileges once the
// hard limit is lowered, so only a forked child takes it on. The document is passed by value, and
// the child saves its own copy of it.
ChildResult saveUnderFileSizeLimit(EditorDocument document, const std::string& text, rlim_t limit) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    // The child ignores SIGXFSZ, whose default action would kill it; a write past the limit then
    // fails with EFBIG and reaches the save's error handling. It leaves through _exit, so the test
    // program's exit handlers do not run a second time.
    if (child == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // 100 means that the save succeeded and 101 that the path could not be sent; other codes
        // are the number of the failure's case.
        int code = 100;
        try {
            document.save(text);
        } catch (const EditorDocument::Failure& failure) {
            code = static_cast<int>(failure.failureCase());
            const auto copy = failure.recoveryCopy().string();
            if (::write(channel[1], copy.data(), copy.size()) < 0) code = 101;
        }
        ::_exit(code);
    }
    ::close(channel[1]);
    ChildResult result;
    char buffer[512];
    ssize_t got;
    // Reads until end of file, which comes only once all write ends are closed. The parent
    // therefore closes its own end before this loop, or it would wait forever.
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.recoveryCopy.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

TEST(EditorDocumentSaveTest, SpecialFilesAreRefusedAtOnce) {
    TemporaryFolder folder;
    const auto fifo = folder.path / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever comes: a blocking open would hang here.
    EXPECT_EQ(caseOf([&] { EditorDocument::open(fifo); }), Case::notRegular);
    EXPECT_EQ(caseOf([&] { EditorDocument::open(folder.path); }), Case::notRegular);
    EXPECT_EQ(caseOf([&] { EditorDocument::open("/dev/null"); }), Case::notRegular);
    // A missing folder is an I/O failure, whereas a missing file in an existing folder opens as a
    // new document.
    const auto missingFolder = caseOf([&] { EditorDocument::open(folder.path / "none" / "f"); });
    EXPECT_EQ(missingFolder, Case::io);
}

TEST(EditorDocumentSaveTest, ChangesBetweenOpenAndSaveAreRefused) {
    TemporaryFolder folder;
    const auto a = folder.path / "a.txt";
    const auto b = folder.path / "b.txt";
    // Both files hold the same bytes, so comparing contents alone could not reveal that the link
    // has moved.
    writeFile(a, "same\n");
    writeFile(b, "same\n");
    const auto link = folder.path / "link.txt";
    fs::create_symlink(a, link);
    auto throughLink = EditorDocument::open(link);
    // The document remembers the file behind the link, which lets the save notice the new target.
    EXPECT_EQ(throughLink.resolvedPath(), a);
    fs::remove(link);
    fs::create_symlink(b, link);  // re-pointed to a file with the same bytes
    EXPECT_EQ(caseOf([&] { throughLink.save("mine\n"); }), Case::changed);
    EXPECT_EQ(contentsOf(a), "same\n");
    EXPECT_EQ(contentsOf(b), "same\n");

    const auto fresh = folder.path / "fresh.txt";
    // Nothing exists at this path yet, so the document is new. A file that appears there before
    // the save belongs to someone else and must survive.
    auto created = EditorDocument::open(fresh);
    writeFile(fresh, "theirs\n");
    EXPECT_EQ(caseOf([&] { created.save("mine\n"); }), Case::changed);
    EXPECT_EQ(contentsOf(fresh), "theirs\n");
    // A refused save does not turn the document into an existing one.
    EXPECT_TRUE(created.isNew());
}

TEST(EditorDocumentSaveTest, AnotherProcessesLockRefusesTheSave) {
    TemporaryFolder folder;
    const auto file = folder.path / "locked.txt";
    writeFile(file, "before\n");
    // Opened before the lock is taken, so the refusal below comes from the save.
    auto document = EditorDocument::open(file);
    // util-linux flock holds the lock for as long as cat reads its standard input.
    const std::string command = "exec flock -x '" + file.string() + "' cat";
    // Opened for writing, so cat waits on a pipe held by this test. The exec replaces the shell,
    // and pclose ends cat's input, which ends the process and frees the lock.
    FILE* holder = ::popen(command.c_str(), "w");
    ASSERT_NE(holder, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool held = false;
    // popen returns before flock has the lock, so the test polls, for at most ten seconds.
    while (!held && std::chrono::steady_clock::now() < deadline) {
        // flock locks belong to the open file description, so a fresh descriptor conflicts with
        // the other process's lock just as the save's will.
        const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // The probe took the lock itself, so it is released at once to let the holder have it.
        if (!held) ::flock(probe, LOCK_UN);
        ::close(probe);
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(held);
    // The result is stored and the holder closed before any assertion can return early, so no
    // process is left waiting.
    const auto failure = failureOf([&] { document.save("after\n"); });
    ::pclose(holder);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failureCase(), Case::io);
    // EWOULDBLOCK shows that the save gave up at once instead of waiting for the lock.
    EXPECT_EQ(failure->error(), EWOULDBLOCK);
    EXPECT_EQ(contentsOf(file), "before\n");
    EXPECT_EQ(entriesOf(folder.path), std::vector<fs::path>{"locked.txt"});
}

TEST(EditorDocumentSaveTest, FailedWritesLeaveTheOriginalBytes) {
    TemporaryFolder folder;
    const auto file = folder.path / "f.txt";

    // The recovery copy itself cannot be written: the copy is removed, the file untouched.
    const std::string large(4096, 'o');
    writeFile(file, large);
    // The 4096 original bytes do not fit under the 1024-byte limit, though the 4 new ones would.
    // The failure thus comes from the copy, before the file is written.
    const auto noCopy = saveUnderFileSizeLimit(EditorDocument::open(file), "new\n", 1024);
    EXPECT_EQ(noCopy.exitCode, static_cast<int>(Case::backupUnavailable));
    // The child passes back only the case, so the sentence for EFBIG is checked here separately.
    EXPECT_STREQ(
        EditorDocument::Failure(Case::backupUnavailable, EFBIG).what(),
        "Ombry could not create the recovery copy (errno 27). The original file is unchanged.");
    EXPECT_EQ(contentsOf(file), large);
    EXPECT_EQ(entriesOf(folder.path), std::vector<fs::path>{"f.txt"});

    // The copy is written, the new bytes are not: the original is put back and the copy kept.
    const std::string small(512, 's');
    writeFile(file, small);
    // Now the 512 original bytes fit, both in the copy and when they are put back, while the 4096
    // new ones run into the limit at 1024.
    const auto kept =
        saveUnderFileSizeLimit(EditorDocument::open(file), std::string(4096, 'n'), 1024);
    EXPECT_EQ(kept.exitCode, static_cast<int>(Case::recovery));
    EXPECT_EQ(contentsOf(file), small);
    ASSERT_FALSE(kept.recoveryCopy.empty());
    EXPECT_EQ(fs::path(kept.recoveryCopy).parent_path(), folder.path);
    EXPECT_TRUE(fs::path(kept.recoveryCopy).filename().string().starts_with(".ombry-recovery-"));
    // The prefix has 16 characters and 36 more follow, 52 in all.
    EXPECT_EQ(fs::path(kept.recoveryCopy).filename().string().size(), 16u + 36u);
    EXPECT_EQ(contentsOf(kept.recoveryCopy), small);
    struct stat info {};
    ::stat(kept.recoveryCopy.c_str(), &info);
    // The copy holds the file's contents, so only the owner may read it.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(EditorDocumentSaveTest, SaveACopyNeverOverwrites) {
    TemporaryFolder folder;
    const auto file = folder.path / "f.txt";
    writeFile(file, "text\n");
    const auto document = EditorDocument::open(file);
    const auto copy = folder.path / "copy.txt";
    document.saveCopy("copied\n", copy, EditorDocument::Encoding::utf16BE);
    // Seven characters at two bytes each plus the mark make 16 bytes.
    EXPECT_EQ(contentsOf(copy), std::string("\xFE\xFF\0c\0o\0p\0i\0e\0d\0\n", 16));
    // Both existing targets are refused, but with different cases. This one starts with FE FF,
    // which is not valid UTF-8, the encoding of the document; the next is plain UTF-8 and is
    // reported as existing.
    EXPECT_EQ(caseOf([&] { document.saveCopy("again\n", copy); }), Case::unsupportedEncoding);
    EXPECT_EQ(caseOf([&] { document.saveCopy("again\n", file); }), Case::fileExists);
    EXPECT_EQ(contentsOf(file), "text\n");
    EXPECT_EQ(document.text(), "text\n");
}
