// The command store against other processes: a lock holder, a writer, and a second saver.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "OmbryLibrary/tests/library/CommandStoreFixture.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"

namespace OmbryLibrary {
namespace {

using namespace Testing;
using Case = CommandStoreErrorCase;

// Whether another process holds the lock file's exclusive lock now.
bool lockIsHeld(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Runs a program to its end and returns its exit status.
int run(const std::vector<std::string>& arguments) {
    ChildProcess child(arguments);
    int status = 0;
    ::waitpid(child.pid(), &status, 0);
    child.forget();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CommandStoreTest, AnotherProcessHoldingTheLockGivesBusyWithoutWaiting) {
    CommandStore store(file, false);
    store.save(makeCommand("first"));
    const std::string before = contentsOf(file);
    // The shell becomes the sleep that holds the lock, so stopping it releases the lock.
    ChildProcess holder({"/bin/sh", "-c",
                         "exec 9<>\"$0\" && /usr/bin/flock -x 9 && exec /bin/sleep 120",
                         lockFile.string()});
    ASSERT_TRUE(waitUntil([&] { return lockIsHeld(lockFile); }));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(storeFailure([&] { store.save(makeCommand("second")); }), Case::busy);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(store.failure(), text(Case::busy));
    EXPECT_EQ(contentsOf(file), before);
    EXPECT_EQ(store.commands().size(), 1u);
    holder.stop();
    // Stopped before the shell became the sleep, the finished flock's process can still hold
    // the lock for a moment.
    ASSERT_TRUE(waitUntil([&] { return !lockIsHeld(lockFile); }));
    store.save(makeCommand("second"));
    EXPECT_EQ(store.commands().size(), 2u);
    EXPECT_FALSE(store.failure());
}

TEST_F(CommandStoreTest, AnotherProcessRewritingTheFileIsNoticed) {
    CommandStore store(file, false);
    store.save(makeCommand("first"));
    const std::filesystem::path identical = folder.path / "identical.json";
    const std::filesystem::path different = folder.path / "different.json";
    writeFile(identical, contentsOf(file));
    writeFile(different, contentsOf(file) + "\n");
    // Identical bytes: the save goes through.
    ASSERT_EQ(run({"/bin/cp", identical.string(), file.string()}), 0);
    store.save(makeCommand("second"));
    // Different bytes: changed, now and at every later change; the other file is kept.
    const std::string theirs = contentsOf(file) + "\n";
    writeFile(different, theirs);
    ASSERT_EQ(run({"/bin/cp", different.string(), file.string()}), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(storeFailure([&] { store.save(makeCommand("third")); }), Case::changed);
        EXPECT_EQ(storeFailure([&] { store.setFavorite(true, store.commands()[0].id); }),
                  Case::changed);
    }
    EXPECT_EQ(store.commands().size(), 2u);
    EXPECT_EQ(contentsOf(file), theirs);
    EXPECT_EQ(store.failure(), text(Case::changed));
}

TEST_F(CommandStoreTest, AFileDeletedOrCreatedBehindTheStoreIsAChange) {
    CommandStore written(file, false);
    written.save(makeCommand("first"));
    ASSERT_EQ(run({"/bin/rm", file.string()}), 0);
    EXPECT_EQ(storeFailure([&] { written.save(makeCommand("second")); }), Case::changed);
    EXPECT_FALSE(std::filesystem::exists(file));

    const std::filesystem::path other = folder.path / "other" / "commands.json";
    CommandStore empty(other, false);
    writeFile(other, "{\"commands\":[],\"version\":1}");
    EXPECT_EQ(storeFailure([&] { empty.save(makeCommand("first")); }), Case::changed);
    EXPECT_EQ(contentsOf(other), "{\"commands\":[],\"version\":1}");
}

TEST_F(CommandStoreTest, RefusesASymlinkedLockFile) {
    CommandStore store(file, false);
    store.save(makeCommand("first"));
    const std::string before = contentsOf(file);
    const std::filesystem::path target = folder.path / "elsewhere";
    writeFile(target, "untouched");
    std::filesystem::remove(lockFile);
    std::filesystem::create_symlink(target, lockFile);
    EXPECT_EQ(storeFailure([&] { store.save(makeCommand("second")); }), Case::busy);
    EXPECT_EQ(contentsOf(target), "untouched");
    EXPECT_EQ(contentsOf(file), before);
    // A dangling link is refused too, and nothing is created at its target.
    std::filesystem::remove(target);
    EXPECT_EQ(storeFailure([&] { store.save(makeCommand("second")); }), Case::busy);
    EXPECT_FALSE(std::filesystem::exists(target));
}

// The second saver: another process that saves commands one by one, each through a fresh store
// (a store that met another writer's file stops saving), retrying on busy and changed.
constexpr const char* saverFileVariable = "OMBRY_LIBRARY_SAVER_FILE";
constexpr const char* saverPrefixVariable = "OMBRY_LIBRARY_SAVER_PREFIX";
constexpr int savesPerProcess = 40;
constexpr int attemptsPerSave = 100'000;

void saveInLoop(const std::filesystem::path& file, const std::string& prefix) {
    for (int index = 0; index < savesPerProcess; ++index) {
        bool saved = false;
        for (int attempt = 0; !saved && attempt < attemptsPerSave; ++attempt) {
            CommandStore store(file, false);
            try {
                store.save(makeCommand(prefix + std::to_string(index)));
                saved = true;
            } catch (const CommandStoreError& error) {
                if (error.failureCase() != CommandStoreErrorCase::busy &&
                    error.failureCase() != CommandStoreErrorCase::changed)
                    throw;
            }
        }
        if (!saved) throw std::runtime_error("no save went through");
    }
}

// The second process of TwoProcessesSavingInALoopLoseNoUpdate is this test program started with
// the two variables set: it saves in a loop before any test runs and exits with the outcome.
class OtherSaverEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* file = std::getenv(saverFileVariable);
        const char* prefix = std::getenv(saverPrefixVariable);
        if (!file || !prefix) return;
        try {
            saveInLoop(file, prefix);
        } catch (...) {
            std::_Exit(EXIT_FAILURE);
        }
        std::_Exit(EXIT_SUCCESS);
    }
};

[[maybe_unused]] ::testing::Environment* const otherSaverEnvironment =
    ::testing::AddGlobalTestEnvironment(new OtherSaverEnvironment);

TEST_F(CommandStoreTest, TwoProcessesSavingInALoopLoseNoUpdate) {
    { CommandStore(file, false).save(makeCommand("seed")); }
    ::setenv(saverFileVariable, file.c_str(), 1);
    ::setenv(saverPrefixVariable, "other-", 1);
    // The filter names one quick test because the environment runs only when a test is selected.
    ChildProcess other(
        {"/proc/self/exe", "--gtest_filter=StarterPack.EveryCallMakesFreshIdentifiers"});
    ::unsetenv(saverFileVariable);
    ::unsetenv(saverPrefixVariable);
    saveInLoop(file, "this-");
    int status = 0;
    ASSERT_EQ(::waitpid(other.pid(), &status, 0), other.pid());
    other.forget();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::set<std::string> titles;
    for (const auto& command : CommandStore(file, false).commands()) titles.insert(command.title);
    EXPECT_EQ(titles.size(), 1u + 2 * savesPerProcess);
    for (int index = 0; index < savesPerProcess; ++index) {
        EXPECT_TRUE(titles.contains("this-" + std::to_string(index)));
        EXPECT_TRUE(titles.contains("other-" + std::to_string(index)));
    }
}

}  // namespace
}  // namespace OmbryLibrary
