#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/LocalModelInstaller.h"
#include "OmbryLibrary/tests/support/AsyncWait.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/async/Task.h"

namespace OmbryLibrary {
namespace {

using Testing::contentsOf;
using Testing::runAndWait;
using Testing::TemporaryFolder;
using Testing::writeFile;

// The output's first word of a real program run on a file.
std::string firstWordOf(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output.substr(0, output.find_first_of(" \n"));
}

// Serves files from memory; can fail, change bytes or run a hook for one file.
class FakeFetcher final : public ModelFileFetcher {
  public:
    std::map<std::string, std::string> bodies;  // by file name
    std::vector<std::string> fetched;
    std::function<void(const std::string& name, const std::filesystem::path& destination)> hook;
    // What each fetched file's receipt was told last, by file name.
    struct Told {
        FetchReceipt::Fate fate;
        std::string reason;
        bool operator==(const Told&) const = default;
    };
    std::map<std::string, Told> told;

    OmbryAsync::Awaitable<FetchReceipt> fetch(std::string url, std::filesystem::path destination,
                                              Progress progress,
                                              std::optional<std::int64_t>) override {
        const auto name = url.substr(url.rfind('/') + 1);
        fetched.push_back(name);
        if (hook) hook(name, destination);
        // A download takes a turn of the loop, in which a cancellation reaches the task.
        const auto executor = co_await asio::this_coro::executor;
        auto turn = asio::post(executor, asio::use_awaitable);
        co_await std::move(turn);
        co_await OmbryAsync::checkCancellation();
        const auto& body = bodies.at(name);
        writeFile(destination, body);
        ::chmod(destination.c_str(), 0600);
        if (progress) {
            progress(static_cast<std::int64_t>(body.size() / 2));
            progress(static_cast<std::int64_t>(body.size()));
        }
        co_return FetchReceipt([this, name](FetchReceipt::Fate fate, const std::string& reason) {
            told[name] = {fate, reason};
        });
    }
};

class LocalModelInstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Nine small files, the last two checked by SHA-256, the others by git blob id; the
        // expected digests come from the real programs.
        for (int index = 1; index <= 9; ++index) {
            const auto name = "file" + std::to_string(index) + (index == 9 ? ".gguf" : ".json");
            const std::string body =
                "content of " + name + std::string(static_cast<std::size_t>(index * 37), 'x');
            fetcher->bodies[name] = body;
            const auto sample = folder.path / ("sample-" + name);
            writeFile(sample, body);
            const bool large = index >= 8;
            const auto hex = large ? firstWordOf("sha256sum '" + sample.string() + "'")
                                   : firstWordOf("git hash-object '" + sample.string() + "'");
            spec.files.push_back({name, static_cast<std::int64_t>(body.size()),
                                  large ? LocalModelSpec::File::Digest::sha256(hex)
                                        : LocalModelSpec::File::Digest::gitBlobSHA1(hex)});
        }
    }
    LocalModelInstaller installer(std::optional<std::int64_t> space = std::int64_t{1} << 40) {
        return LocalModelInstaller(spec, root, fetcher, [space](const auto&) { return space; });
    }
    template <typename Error>
    Error installFailure(LocalModelInstaller& target) {
        try {
            runAndWait(loop, target.install({}));
        } catch (const Error& error) {
            return error;
        }
        throw std::runtime_error("the installation did not fail as expected");
    }

    TemporaryFolder folder{"model-installer"};
    std::filesystem::path root = folder.path / "data" / "Models";
    LocalModelSpec spec{"owner/tiny-model", "0123456789abcdef0123456789abcdef01234567", {}};
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    OmbryAsync::ManualRunLoop loop;
};

TEST_F(LocalModelInstallerTest, installsVerifiedFilesWithMarkerAndProgress) {
    auto target = installer();
    EXPECT_FALSE(target.isInstalled());
    std::vector<LocalModelInstaller::Progress> reports;
    runAndWait(loop, target.install([&](const auto& progress) { reports.push_back(progress); }));
    EXPECT_TRUE(target.isInstalled());
    EXPECT_EQ(contentsOf(target.modelDirectory() / LocalModelInstaller::markerName), spec.revision);
    EXPECT_FALSE(std::filesystem::exists(target.stagingDirectory()));
    EXPECT_EQ(target.modelDirectory().filename(), "owner--tiny-model@0123456789ab");
    struct stat status {};
    ASSERT_EQ(::stat(root.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((target.modelDirectory() / LocalModelInstaller::markerName).c_str(), &status),
              0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(reports.size(), 18u);
    for (std::size_t index = 1; index < reports.size(); ++index) {
        EXPECT_GE(reports[index].receivedBytes, reports[index - 1].receivedBytes);
    }
    EXPECT_EQ(reports.back().receivedBytes, spec.totalBytes());
    EXPECT_DOUBLE_EQ(reports.back().fraction(), 1.0);
    EXPECT_EQ(reports.back().file, "file9.gguf");
    ASSERT_EQ(fetcher->told.size(), 9u);
    for (const auto& [name, told] : fetcher->told)
        EXPECT_EQ(told, (FakeFetcher::Told{FetchReceipt::Fate::installed, ""})) << name;
    // The installation's lock goes with it: only the model folder is left.
    EXPECT_FALSE(std::filesystem::exists(target.lockFile()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root),
                            std::filesystem::directory_iterator()),
              1);

    // Installed: nothing more is examined, even a root that became writable by others.
    fetcher->fetched.clear();
    std::filesystem::permissions(root, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    runAndWait(loop, target.install({}));
    EXPECT_TRUE(fetcher->fetched.empty());
}

TEST_F(LocalModelInstallerTest, isInstalledNeedsTheMarkerAndEveryFile) {
    auto target = installer();
    runAndWait(loop, target.install({}));
    writeFile(target.modelDirectory() / "file3.json", "changed content is not examined");
    EXPECT_TRUE(target.isInstalled());
    std::filesystem::remove(target.modelDirectory() / "file5.json");
    EXPECT_FALSE(target.isInstalled());
    runAndWait(loop, target.install({}));
    std::filesystem::remove(target.modelDirectory() / LocalModelInstaller::markerName);
    EXPECT_FALSE(target.isInstalled());
    target.remove();
    EXPECT_FALSE(std::filesystem::exists(target.modelDirectory()));
    EXPECT_TRUE(std::filesystem::exists(root));
    target.remove();  // nothing there: succeeds
}

TEST_F(LocalModelInstallerTest, rootModesAndLinks) {
    struct Case {
        std::filesystem::perms mode;
        bool passes;
    };
    using P = std::filesystem::perms;
    const std::vector<Case> cases{
        {P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec,
         true},                                                                  // 0755
        {P::owner_all | P::group_all | P::others_read | P::others_exec, false},  // 0775
        {P::owner_all | P::group_read | P::group_exec | P::others_all, false},   // 0757
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(static_cast<int>(item.mode));
        std::filesystem::create_directories(root);
        std::filesystem::permissions(root, item.mode);
        auto target = installer();
        if (item.passes) {
            runAndWait(loop, target.install({}));
            EXPECT_TRUE(target.isInstalled());
        } else {
            const auto error = installFailure<LocalModelError>(target);
            EXPECT_EQ(error, LocalModelError::unsafeDirectory());
            EXPECT_FALSE(std::filesystem::exists(target.stagingDirectory()));
        }
        std::filesystem::remove_all(root);
    }
    // A link in place of the models folder is refused even when it leads to a private folder.
    const auto real = folder.path / "elsewhere";
    std::filesystem::create_directories(real);
    std::filesystem::permissions(real, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(root.parent_path());
    std::filesystem::create_directory_symlink(real, root);
    auto linked = installer();
    EXPECT_EQ(installFailure<LocalModelError>(linked), LocalModelError::unsafeDirectory());
    EXPECT_TRUE(std::filesystem::is_empty(real));
}

TEST_F(LocalModelInstallerTest, spaceBoundary) {
    const auto needed = spec.totalBytes() + LocalModelInstaller::spaceMargin;
    auto tight = installer(needed - 1);
    EXPECT_EQ(installFailure<LocalModelError>(tight), LocalModelError::insufficientSpace(needed));
    EXPECT_TRUE(fetcher->fetched.empty());
    auto exact = installer(needed);
    runAndWait(loop, exact.install({}));
    EXPECT_TRUE(exact.isInstalled());
    // An unreadable volume skips the check.
    exact.remove();
    auto unknown = installer(std::nullopt);
    runAndWait(loop, unknown.install({}));
    EXPECT_TRUE(unknown.isInstalled());
}

TEST_F(LocalModelInstallerTest, damagedDownloadsAreDeletedAndNothingStays) {
    struct Case {
        const char* name;
        std::string file;
        std::function<void(std::string&)> damage;
        LocalModelError expected;
    };
    const std::vector<Case> cases{
        {"one byte short", "file4.json", [](std::string& body) { body.pop_back(); },
         LocalModelError::size("file4.json")},
        {"same length, other bytes (blob)", "file2.json", [](std::string& body) { body[0] = 'X'; },
         LocalModelError::integrity("file2.json")},
        {"same length, other bytes (sha256)", "file9.gguf",
         [](std::string& body) { body.back() = 'Y'; }, LocalModelError::integrity("file9.gguf")},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto good = fetcher->bodies[item.file];
        item.damage(fetcher->bodies[item.file]);
        auto target = installer();
        fetcher->told.clear();
        EXPECT_EQ(installFailure<LocalModelError>(target), item.expected);
        EXPECT_FALSE(std::filesystem::exists(target.stagingDirectory()));
        EXPECT_FALSE(target.isInstalled());
        // Nothing at all is left in the models folder, the lock file included.
        EXPECT_TRUE(std::filesystem::is_empty(root));
        // The refused file and those fetched before it are recorded as refused, with the reason.
        ASSERT_TRUE(fetcher->told.contains(item.file));
        for (const auto& [name, told] : fetcher->told)
            EXPECT_EQ(told, (FakeFetcher::Told{FetchReceipt::Fate::refused,
                                               item.expected.errorDescription()}))
                << name;
        fetcher->bodies[item.file] = good;
    }
    // Expected digests compare without regard to case.
    for (auto& file : spec.files) {
        for (auto& character : file.digest->hex)
            character = static_cast<char>(std::toupper(character));
    }
    auto upper = installer();
    runAndWait(loop, upper.install({}));
    EXPECT_TRUE(upper.isInstalled());
}

TEST_F(LocalModelInstallerTest, cancellingDuringTheSeventhFileRemovesStaging) {
    auto target = installer();
    OmbryAsync::Task task;
    fetcher->hook = [&](const std::string& name, const std::filesystem::path&) {
        if (name == "file7.json") task.cancel();
    };
    bool stagingSeen = false;
    std::exception_ptr failure;
    auto body = [&]() -> OmbryAsync::Awaitable<void> {
        try {
            auto installing = target.install([&](const auto&) {
                stagingSeen = stagingSeen || std::filesystem::exists(target.stagingDirectory());
            });
            co_await std::move(installing);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    task = OmbryAsync::Task::spawn(body());
    loop.settle();
    ASSERT_TRUE(task.isFinished());
    EXPECT_THROW(std::rethrow_exception(failure), OmbryAsync::CancellationError);
    EXPECT_TRUE(stagingSeen);
    EXPECT_EQ(fetcher->fetched.size(), 7u);
    EXPECT_FALSE(std::filesystem::exists(target.stagingDirectory()));
    EXPECT_FALSE(target.isInstalled());
    EXPECT_TRUE(std::filesystem::is_empty(root));
    // The six files fetched whole were given up with the installation.
    ASSERT_EQ(fetcher->told.size(), 6u);
    for (const auto& [name, told] : fetcher->told)
        EXPECT_EQ(told.fate, FetchReceipt::Fate::cancelled) << name;
    fetcher->hook = {};
    fetcher->fetched.clear();
    runAndWait(loop, target.install({}));
    EXPECT_EQ(fetcher->fetched.size(), 9u);
}

TEST_F(LocalModelInstallerTest, aMarkerThatCannotBeWrittenFailsTheInstallation) {
    auto target = installer();
    // A folder where the marker file should go makes its creation fail.
    fetcher->hook = [&](const std::string& name, const std::filesystem::path& destination) {
        if (name == "file9.gguf")
            std::filesystem::create_directory(destination.parent_path() /
                                              LocalModelInstaller::markerName);
    };
    EXPECT_THROW(runAndWait(loop, target.install({})), std::filesystem::filesystem_error);
    EXPECT_FALSE(target.isInstalled());
    EXPECT_FALSE(std::filesystem::exists(target.stagingDirectory()));
    EXPECT_FALSE(std::filesystem::exists(target.modelDirectory()));
}

// The flock program holding a file's lock in a child process group until destroyed.
class ChildLockHolder {
  public:
    explicit ChildLockHolder(const std::filesystem::path& file) {
        const auto ready = file.string() + ".held";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);  // its own group, so that the holder and its command end together
            ::execl("/usr/bin/flock", "flock", "-n", file.c_str(), "sh", "-c",
                    ("touch '" + ready + "'; exec sleep 60").c_str(), nullptr);
            ::_exit(127);
        }
        Testing::waitUntil([&] { return std::filesystem::exists(ready); });
        std::filesystem::remove(ready);
    }
    ~ChildLockHolder() {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ChildLockHolder(const ChildLockHolder&) = delete;
    ChildLockHolder& operator=(const ChildLockHolder&) = delete;

  private:
    pid_t pid_ = -1;
};

// Whether another process could take the installation lock now (the flock program tries).
bool lockIsFree(const std::filesystem::path& file) {
    return std::system(("flock -n '" + file.string() + "' true").c_str()) == 0;
}

TEST_F(LocalModelInstallerTest, oneInstallationAtATimeAndStagingSwept) {
    auto first = installer();
    auto second = installer();
    std::optional<LocalModelError> secondFailure;
    bool heldDuring = false;
    bool stagingKept = false;
    fetcher->hook = [&](const std::string& name, const std::filesystem::path&) {
        if (name != "file3.json") return;
        heldDuring = !lockIsFree(first.lockFile());
        // A second installation into the same folder (another Ombry) starts no download, and
        // its start-up sweep leaves the running installation's staging folder alone.
        const auto before = fetcher->fetched.size();
        OmbryAsync::ManualRunLoop otherLoop;
        try {
            runAndWait(otherLoop, second.install({}));
        } catch (const LocalModelError& error) {
            secondFailure = error;
        }
        EXPECT_EQ(fetcher->fetched.size(), before);
        second.sweepStaging();
        stagingKept = std::filesystem::exists(first.stagingDirectory());
    };
    runAndWait(loop, first.install({}));
    EXPECT_TRUE(heldDuring);
    EXPECT_EQ(secondFailure, LocalModelError::busy());
    EXPECT_TRUE(stagingKept);
    EXPECT_TRUE(first.isInstalled());
    // Let go and deleted: a later taker makes a new one.
    EXPECT_FALSE(std::filesystem::exists(first.lockFile()));

    // A staging folder left by a killed process is swept; the installed model stays.
    fetcher->hook = {};
    std::filesystem::create_directory(first.stagingDirectory());
    writeFile(first.stagingDirectory() / "file1.json", "half");
    first.sweepStaging();
    EXPECT_FALSE(std::filesystem::exists(first.stagingDirectory()));
    EXPECT_FALSE(std::filesystem::exists(first.lockFile()));
    EXPECT_TRUE(first.isInstalled());

    // A lock file another holder keeps (another Ombry running) is neither taken nor deleted.
    ChildLockHolder holder(first.lockFile());
    first.remove();
    EXPECT_EQ(installFailure<LocalModelError>(first), LocalModelError::busy());
    EXPECT_TRUE(std::filesystem::exists(first.lockFile()));
}

TEST_F(LocalModelInstallerTest, anUnpinnedModelIsNeverDownloaded) {
    auto unpinned = spec;
    unpinned.files.back().digest.reset();
    LocalModelInstaller target(unpinned, root, fetcher,
                               [](const auto&) { return std::int64_t{1} << 40; });
    EXPECT_EQ(installFailure<LocalModelError>(target), LocalModelError::unpinned());
    EXPECT_TRUE(fetcher->fetched.empty());
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(LocalModelInstallerRoot, followsTheDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(LocalModelInstaller::defaultRoot(), std::filesystem::path("/srv/data/ombry/Models"));
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_TRUE(
        LocalModelInstaller::defaultRoot().string().ends_with("/.local/share/ombry/Models"));
    if (saved) {
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_TRUE(LocalModelInstaller::availableSpace("/").has_value());
    EXPECT_FALSE(LocalModelInstaller::availableSpace("/no/such/folder").has_value());
}

}  // namespace
}  // namespace OmbryLibrary
