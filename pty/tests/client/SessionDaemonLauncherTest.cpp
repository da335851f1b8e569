/*
 * Checks how a daemon launch is prepared and started, with small shell scripts in place of the
 * daemon. Preparing validates the helper path, the runtime root and the launch, and picks a folder
 * name and a secret; starting spawns the helper, waits for its answer and cleans up if that fails.
 * Tests that need a runtime root make a temporary one, and failureOf turns a thrown failure into a
 * value whose case can be compared. The scripts leave a marker or their process id in a second
 * folder, which shows whether they ran and whether they are gone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <sstream>

#include "pty/client/SessionDaemonLauncher.h"
#include "pty/tests/support/LauncherTestSupport.h"

namespace TermPTY::Testing::Launcher {
namespace {

namespace Launcher = TermPTY::SessionDaemonLauncher;
using Case = Launcher::Failure::Case;

// Gives back the launcher's failure, or nothing if the body returned. Another kind of exception
// passes through and fails the test, so it is not mistaken for a refusal.
template <typename Body>
std::optional<Launcher::Failure> failureOf(Body&& body) {
    try {
        body();
    } catch (const Launcher::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// Copies the bytes because the view is only lent for the length of the call. If the loan is
// refused, the failure passes through to the caller.
std::vector<std::uint8_t> capabilityOf(Launcher::PreparedSession& session) {
    std::vector<std::uint8_t> bytes;
    session.withCapability([&](std::span<const std::uint8_t> view) {
        bytes.assign(view.begin(), view.end());
    });
    return bytes;
}

TEST(SessionDaemonLauncher, FindsTheInstalledDaemonBesideThisProgram) {
    // The link names the running program whatever the working directory or the name it was called
    // by.
    const auto self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(Launcher::installedHelperPath(), (self.parent_path() / "ombry-sessiond").string());
}

TEST(SessionDaemonLauncher, ChecksTheHelperPath) {
    RuntimeRoot root;
    // A slash and 1,022 letters make 1,023 bytes, the longest path taken; one letter more is
    // refused. No such file exists, so preparing does not look for the helper.
    const std::string longest = "/" + std::string(1022, 'p');
    const struct {
        // The path with a null byte is built with its length, 9. Without it the string would end
        // after "/bin/sh" and be a valid path.
        std::string path;
        bool accepted;
    } cases[] = {
        {longest, true},
        {longest + "p", false},
        {"bin/ombry-sessiond", false},
        {"", false},
        {std::string("/bin/sh\0x", 9), false},
    };
    for (const auto& testCase : cases) {
        const auto failure = failureOf(
            [&] { Launcher::prepare(testCase.path, root.path(), shellLaunch(root.path())); });
        if (testCase.accepted) {
            EXPECT_FALSE(failure) << testCase.path.size();
        } else {
            ASSERT_TRUE(failure) << testCase.path.size();
            EXPECT_EQ(failure->failureCase(), Case::invalidHelper);
        }
    }
}

// Two launches from the same input may share the root but neither the folder name nor the secret,
// and both exist only in memory until the start.
TEST(SessionDaemonLauncher, PreparesFreshSecretsAndNamesWithoutTouchingTheDisk) {
    RuntimeRoot root;
    const auto first = Launcher::prepare("/bin/true", root.path(), shellLaunch(root.path()));
    const auto second = Launcher::prepare("/bin/true", root.path(), shellLaunch(root.path()));
    for (const auto& session : {first, second}) {
        // 16 characters out of 64 possible ones hold 96 bits. The set has neither a slash nor a
        // dot, so the name stays a single folder below the root.
        EXPECT_EQ(session->launcherLeaf().size(), 16u);
        EXPECT_EQ(session->launcherLeaf().find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        EXPECT_EQ(session->endpoint().directory, root / session->launcherLeaf());
        EXPECT_EQ(session->endpoint().socketPath, root / session->launcherLeaf() + "/session.sock");
        EXPECT_EQ(session->expectedOwner().path, root.path());
        EXPECT_EQ(capabilityOf(*session).size(), 32u);
        // The stream operator must print this fixed text, so that the secret cannot get into a log
        // or a test message.
        std::ostringstream printed;
        printed << *session;
        EXPECT_EQ(printed.str(), "<prepared session daemon launch>");
    }
    EXPECT_NE(first->launcherLeaf(), second->launcherLeaf());
    EXPECT_NE(capabilityOf(*first), capabilityOf(*second));
    // A loan gives back the same bytes.
    EXPECT_EQ(capabilityOf(*first), capabilityOf(*first));
    EXPECT_TRUE(root.entries().empty());
}

TEST(SessionDaemonLauncher, RefusesAnUnsafeRootOrRequest) {
    RuntimeRoot root;
    const std::string open = root / "open";
    // With the mode 0755 set next, other users can list and enter the folder. chmod is used
    // because a mode given at creation would depend on the umask.
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    // Leads to the valid root itself, so the link is the only reason to refuse it.
    const std::string link = root / "link";
    fs::create_directory_symlink(root.path(), link);
    auto badEnvironment = shellLaunch(root.path());
    badEnvironment.arguments = std::vector<std::string>(65, "x");  // more than the record allows
    const struct {
        const char* name;
        std::string root;
        TermPTY::SessionDaemonBootstrap::Launch launch;
    } cases[] = {
        {"shared folder", open, shellLaunch(root.path())},
        {"missing folder", root / "missing", shellLaunch(root.path())},
        {"relative folder", "relative", shellLaunch(root.path())},
        {"folder through a link", link, shellLaunch(root.path())},
        {"launch the record refuses", root.path(), badEnvironment},
    };
    for (const auto& testCase : cases) {
        // Preparing alone must refuse these, before any helper is started.
        const auto failure =
            failureOf([&] { Launcher::prepare("/bin/true", testCase.root, testCase.launch); });
        ASSERT_TRUE(failure) << testCase.name;
        EXPECT_EQ(failure->failureCase(), Case::invalidRequest) << testCase.name;
    }
}

// A prepared session can be started once. The test goes through its states: secret on loan, start
// failed, start used up.
TEST(SessionDaemonLauncher, StartsOnceAndNeverDuringALoan) {
    RuntimeRoot root;
    // The script and its marker are kept out of the runtime root, which has to be empty at the
    // end.
    RuntimeRoot programs;
    const auto marker = programs / "spawned";
    const auto helper = writeScript(programs / "helper", "echo spawned > " + marker);
    auto session = Launcher::prepare(helper, root.path(), shellLaunch(root.path()));
    // During the loan both a start and a second loan are refused. Neither uses the session up: the
    // start after the loan still gets as far as the spawn.
    session->withCapability([&](std::span<const std::uint8_t>) {
        EXPECT_EQ(failureOf([&] { session->start(); })->failureCase(), Case::preparedInUse);
        EXPECT_EQ(failureOf([&] { capabilityOf(*session); })->failureCase(), Case::preparedInUse);
    });
    // The start refused during the loan must not have run the helper.
    EXPECT_FALSE(exists(marker));
    // The helper ends without an answer.
    EXPECT_EQ(failureOf([&] { session->start(); })->failureCase(), Case::bootstrapFailed);
    EXPECT_TRUE(exists(marker));
    // A failed start counts as the one start, and the secret is not lent out after it.
    EXPECT_EQ(failureOf([&] { session->start(); })->failureCase(), Case::alreadyStarted);
    EXPECT_EQ(failureOf([&] { capabilityOf(*session); })->failureCase(), Case::alreadyStarted);
    EXPECT_TRUE(root.entries().empty());
}

TEST(SessionDaemonLauncher, AnEndpointFolderThatAppearedStopsTheStartBeforeTheSpawn) {
    RuntimeRoot root;
    RuntimeRoot programs;
    const auto marker = programs / "spawned";
    const auto helper = writeScript(programs / "helper", "echo spawned > " + marker);
    auto session = Launcher::prepare(helper, root.path(), shellLaunch(root.path()));
    // Created between preparing and starting, when the name is already fixed. A folder found there
    // must not be taken over, whoever made it.
    fs::create_directory(session->endpoint().directory);
    EXPECT_EQ(failureOf([&] { session->start(); })->failureCase(), Case::invalidRequest);
    EXPECT_FALSE(exists(marker));
}

TEST(SessionDaemonLauncher, AHelperThatCannotBeSpawnedGivesTheSpawnError) {
    RuntimeRoot root;
    const auto failure = failureOf([&] {
        Launcher::launch(root / "no-such-helper", root.path(), shellLaunch(root.path()));
    });
    ASSERT_TRUE(failure);
    // Compares the whole failure with its errno: the cause of a failed spawn has to stay visible
    // instead of becoming a failed bootstrap.
    EXPECT_EQ(*failure, Launcher::Failure::spawn(ENOENT));
}

TEST(SessionDaemonLauncher, FailedStartsLeaveNoProcessAndNoFolder) {
    RuntimeRoot programs;
    const auto pidFile = programs / "pid";
    // Each script first writes its id with $$, by which the test finds the process later; exec
    // keeps that id when sleep takes the script's place.
    const struct {
        const char* name;
        std::string body;
        // The least time the launch must take, so that a slow helper is not given up too early.
        // The script that ignores TERM uses up the exchange deadline and then the termination wait
        // as well.
        std::chrono::milliseconds atLeast;
    } cases[] = {
        {"exits at once", "echo $$ > " + pidFile, 0ms},
        {"answers failed", "echo $$ > " + pidFile + "; echo OMBRY_SESSION_FAILED", 0ms},
        {"ready without a socket",
         "echo $$ > " + pidFile + "; echo OMBRY_SESSION_READY; exec /bin/sleep 100", 0ms},
        {"never answers", "echo $$ > " + pidFile + "; exec /bin/sleep 100",
         std::chrono::duration_cast<std::chrono::milliseconds>(Launcher::exchangeDeadline)},
        {"ignores the stop request",
         "echo $$ > " + pidFile + "; trap '' TERM; while :; do /bin/sleep 1; done",
         std::chrono::duration_cast<std::chrono::milliseconds>(Launcher::exchangeDeadline +
                                                               Launcher::terminationWait)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RuntimeRoot root;
        // Otherwise a script that never ran would be judged by the id of the case before it.
        fs::remove(pidFile);
        const auto helper = writeScript(programs / "helper", testCase.body);
        const auto started = std::chrono::steady_clock::now();
        const auto failure =
            failureOf([&] { Launcher::launch(helper, root.path(), shellLaunch(root.path())); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->failureCase(), Case::bootstrapFailed);
        EXPECT_GE(std::chrono::steady_clock::now() - started, testCase.atLeast);
        pid_t pid = 0;
        std::ifstream(pidFile) >> pid;
        // The id stays 0 if the file is missing or holds no number, and 0 is not a process to ask
        // about.
        ASSERT_GT(pid, 0);
        // Asked without waiting: the helper has to be gone by the time the failure is thrown.
        EXPECT_TRUE(processGone(pid));
        EXPECT_TRUE(root.entries().empty());
    }
}

}  // namespace
}  // namespace TermPTY::Testing::Launcher
