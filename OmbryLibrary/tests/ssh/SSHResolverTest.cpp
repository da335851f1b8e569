/*
 * Checks how ssh's printed options become a configuration, and how the resolver that runs ssh
 * caches, refuses and fails. The parsing tests start no process. Most resolver tests share a
 * script that runs the real ssh on a config file in a temporary folder, with a counter that goes
 * up on each run, so an unchanged count proves that an answer came from the cache. The counts add
 * up within a test, so the order of its calls matters.
 */
#include "OmbryLibrary/ssh/SSHResolver.h"

#include "OmbryLibrary/tests/support/TemporaryFolder.h"

#include "platform/dispatch/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <string>
#include <vector>

using OmbryLibrary::ProcessRunner;
using OmbryLibrary::SSHResolvedConfig;
using OmbryLibrary::SSHResolver;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using OmbryLibrary::Testing::writeScript;
namespace fs = std::filesystem;

namespace {

// The input ends its lines in eight ways: CRLF, LF, VT, FF, CR, U+0085, U+2028 and U+2029 must all
// separate entries. Keys are matched in lower case, so HostName joins hostname; single-value
// fields take the first entry, while all keeps both in order.
TEST(SSHResolvedConfigTest, ParsesKeysValuesAndTheFirstValueRules) {
    // The literal is broken before controlmaster because its c is a hex digit and would otherwise
    // be read into the \xA9 escape.
    const auto config = SSHResolvedConfig::parsing(
        "hostname example\r\nHostName other\n  user   bob  \n\nport abc\nidentityagent none\ncontrolpath none\n"
        "remotecommand\nidentityfile a\videntityfile b\fproxyjump a, b,,c\xC2\x85localforward 1 h:2\xE2\x80\xA8"
        "requesttty FORCE\xE2\x80\xA9" "controlmaster None\rproxycommand sh -c 'x  y'\n");
    EXPECT_EQ(config.hostName, "example");
    EXPECT_EQ(config.all.at("hostname"), (std::vector<std::string>{"example", "other"}));
    // The line is trimmed at both ends and split at the first space, so two of the three spaces
    // after user stay in the value.
    EXPECT_EQ(config.user, "  bob");
    EXPECT_EQ(config.port, 22);
    // For the agent, none is a value to keep, since it turns the agent off; for the control path
    // it means that there is no path.
    EXPECT_EQ(config.identityAgent, "none");
    EXPECT_EQ(config.controlPath, std::nullopt);
    // A key without a value is kept in all as an empty string, yet the field treats it as no
    // command.
    EXPECT_EQ(config.all.at("remotecommand"), std::vector<std::string>{""});
    EXPECT_EQ(config.remoteCommand, std::nullopt);
    EXPECT_EQ(config.identityFiles, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(config.proxyJumps(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(config.localForwards, std::vector<std::string>{"1 h:2"});
    EXPECT_EQ(config.requestTTY, "FORCE");
    EXPECT_EQ(config.controlMaster, "false");
    EXPECT_FALSE(config.sharesConnections());
    EXPECT_EQ(config.proxyCommand, "sh -c 'x  y'");
    EXPECT_EQ(SSHResolvedConfig::parsing("").all.size(), 0u);
    EXPECT_EQ(SSHResolvedConfig::parsing("port 2200").port, 2200);
    // Twenty digits overflow the integer; like abc above, that falls back to 22 instead of
    // throwing.
    EXPECT_EQ(SSHResolvedConfig::parsing("port 99999999999999999999").port, 22);
    EXPECT_TRUE(SSHResolvedConfig::parsing("controlmaster auto").sharesConnections());
    EXPECT_FALSE(SSHResolvedConfig::parsing("controlmaster NO").sharesConnections());
}

TEST(SSHResolvedConfigTest, HostileTextParsesWithoutHarm) {
    // The fixed seed gives the same 300 inputs on each run, so a crash can be repeated. Nothing is
    // asserted: the test fails only if parsing throws, crashes or hangs.
    std::mt19937 random(106);
    for (int round = 0; round < 300; ++round) {
        std::string junk(random() % 8192, '\0');
        // About a third of the bytes are separators or pieces of multi-byte line breaks, so
        // cut-off sequences occur often. Index 6 picks the literal's closing null byte, so all
        // seven indexes are in range.
        for (char& byte : junk) byte = static_cast<char>(random() % 3 == 0 ? " \n\r\xC2\x85\xE2"[random() % 7] : random());
        const auto config = SSHResolvedConfig::parsing(junk);
        (void)config.proxyJumps();
    }
}

// Members are initialised in the order they are declared: folder must stay first, since config,
// wrapper and watched are built from its path. watched starts with one file that exists and one
// that does not.
class SSHResolverTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"ssh-resolver"};
    std::string config = (folder.path / "config").string();
    std::string wrapper = (folder.path / "ssh").string();
    std::atomic<int> spawns = 0;
    std::vector<std::string> watched{config, (folder.path / "not-yet").string()};

    // With -F, ssh reads this file in place of the user's and the system's configuration, so
    // neither can alter the results.
    void SetUp() override {
        writeFile(config, "Host box\n  HostName box.example.com\n  User alice\n");
        writeScript(wrapper, "exec /usr/bin/ssh -F '" + config + "' \"$@\"\n");
    }

    // Counts before it runs, so a run that fails is counted too. The returned function holds this
    // and must not outlive the fixture.
    SSHResolver::Run countingRun() {
        return [this](const std::string& program, const std::vector<std::string>& arguments, double timeout) {
            ++spawns;
            return SSHResolver::runWithProcessRunner(program, arguments, timeout);
        };
    }

    // The file list is passed as a function that reads watched when called, so a test can change
    // the list after the resolver is built.
    SSHResolver resolver() {
        return SSHResolver(wrapper, [this] { return watched; }, countingRun());
    }
};

TEST_F(SSHResolverTest, ResolvesThroughTheRealSSH) {
    writeFile(config,
              "Host box\n"
              "  HostName box.example.com\n  User alice\n  Port 2200\n  RemoteCommand tmux attach -t main\n"
              "  SessionType none\n  IdentityAgent none\n  ControlMaster auto\n  ControlPath /tmp/cm-%C\n"
              "  ControlPersist 60\n  ProxyJump j1,bob@j2:2222\n  LocalForward 8080 localhost:80\n"
              "  IdentityFile /keys/a\n  IdentityFile /keys/b\n  RequestTTY yes\n");
    auto subject = resolver();
    const auto resolved = subject.resolveBlocking("box");
    EXPECT_EQ(resolved.hostName, "box.example.com");
    EXPECT_EQ(resolved.user, "alice");
    EXPECT_EQ(resolved.port, 2200);
    EXPECT_EQ(resolved.remoteCommand, "tmux attach -t main");
    EXPECT_EQ(resolved.all.at("sessiontype"), std::vector<std::string>{"none"});
    EXPECT_EQ(resolved.identityAgent, "none");
    EXPECT_EQ(resolved.controlMaster, "auto");
    EXPECT_TRUE(resolved.sharesConnections());
    // ssh replaces %C with a hash that depends on the machine, so only the fixed start of the path
    // can be compared.
    EXPECT_TRUE(resolved.controlPath && resolved.controlPath->starts_with("/tmp/cm-"));
    EXPECT_EQ(resolved.proxyJumps(), (std::vector<std::string>{"j1", "bob@j2:2222"}));
    EXPECT_EQ(resolved.localForwards, std::vector<std::string>{"8080 [localhost]:80"});
    EXPECT_EQ(resolved.identityFiles, (std::vector<std::string>{"/keys/a", "/keys/b"}));
    EXPECT_EQ(resolved.requestTTY, "true");  // ssh -G prints RequestTTY yes as true

    // The Host box block does not match other, so its command and sharing must be gone, while user
    // and port come from the call.
    const auto withPort = subject.resolveBlocking("carol@other", 2345);
    EXPECT_EQ(withPort.port, 2345);
    EXPECT_EQ(withPort.user, "carol");
    EXPECT_EQ(withPort.hostName, "other");
    EXPECT_EQ(withPort.remoteCommand, std::nullopt);
    EXPECT_EQ(withPort.controlMaster, "false");
}

TEST_F(SSHResolverTest, CacheHoldsWhileTheFilesKeepTheirBytes) {
    auto subject = resolver();
    EXPECT_EQ(subject.resolveBlocking("box").user, "alice");
    EXPECT_EQ(subject.resolveBlocking("box").user, "alice");
    EXPECT_EQ(spawns, 1);

    fs::last_write_time(config, fs::last_write_time(config) + std::chrono::hours(1));  // touched, same bytes
    subject.resolveBlocking("box");
    EXPECT_EQ(spawns, 1);
    // An explicit 22 and no port are cached apart, even though both resolve to 22 with this
    // config.
    subject.resolveBlocking("box", 22);  // another key
    EXPECT_EQ(spawns, 2);

    // The new text has the same length, so comparing file sizes would miss the change.
    writeFile(config, "Host box\n  HostName box.example.com\n  User alicf\n");  // one byte changed
    EXPECT_EQ(subject.resolveBlocking("box").user, "alicf");
    EXPECT_EQ(spawns, 3);

    writeFile(watched[1], "");  // a watched file comes into existence
    subject.resolveBlocking("box");
    EXPECT_EQ(spawns, 4);
    // The files are back in an earlier state, but that state's answer has been replaced, so the
    // first call runs ssh and only the second is served from the cache.
    fs::remove(watched[1]);  // and goes again
    subject.resolveBlocking("box");
    subject.resolveBlocking("box");
    EXPECT_EQ(spawns, 5);

    subject.invalidate();
    subject.resolveBlocking("box");
    EXPECT_EQ(spawns, 6);
}

TEST_F(SSHResolverTest, TooManyFilesAreNeverCached) {
    watched.assign(SSHResolver::maximumConfigFiles + 1, config);
    // None of these numbered files exists, so the limit counts paths, not files found.
    for (std::size_t index = 0; index < watched.size(); ++index) watched[index] = config + std::to_string(index);
    auto subject = resolver();
    subject.resolveBlocking("box");
    subject.resolveBlocking("box");
    EXPECT_EQ(spawns, 2);
    // Exactly at the limit caching works: the next call is the third run and the one after it adds
    // none.
    watched.resize(SSHResolver::maximumConfigFiles);
    subject.resolveBlocking("box");
    subject.resolveBlocking("box");
    EXPECT_EQ(spawns, 3);
}

TEST_F(SSHResolverTest, AnAnswerReadWhileTheFilesChangedIsReturnedNotCached) {
    int runs = 0;
    SSHResolver subject(
        wrapper, [this] { return watched; },
        [&](const std::string& program, const std::vector<std::string>& arguments, double timeout) {
            ++runs;
            // Edits the file after the resolver has recorded its state but before ssh reads it.
            // The answer is the new one, yet it does not belong to the recorded bytes, so the
            // second call runs ssh again and the third uses the cache: two runs for three calls.
            if (runs == 1) writeFile(config, "Host box\n  User edited\n");
            return SSHResolver::runWithProcessRunner(program, arguments, timeout);
        });
    EXPECT_EQ(subject.resolveBlocking("box").user, "edited");
    subject.resolveBlocking("box");
    subject.resolveBlocking("box");
    EXPECT_EQ(runs, 2);
}

TEST_F(SSHResolverTest, InvalidDestinationsNeverReachSSH) {
    auto subject = resolver();
    // ssh would read a word with a leading dash as an option, and ProxyCommand runs a command. The
    // check must therefore come before the run, which the count of zero confirms.
    for (const char* destination : {"-oProxyCommand=x", "", "-", "a b", "user@-host", "@host", "host;rm"}) {
        try {
            subject.resolveBlocking(destination);
            ADD_FAILURE() << destination;
        } catch (const SSHResolver::Failure& failure) {
            EXPECT_EQ(failure, SSHResolver::Failure::invalidDestination()) << destination;
        }
    }
    EXPECT_EQ(spawns, 0);
}

TEST_F(SSHResolverTest, FailuresCarrySSHsOwnTextAndAreNotCached) {
    const std::string failing = (folder.path / "failing").string();
    // The spaces around the message must be trimmed from the failure's text.
    writeScript(failing, "echo '  Bad configuration option: x  ' >&2\nexit 255\n");
    SSHResolver subject(failing, [this] { return watched; }, countingRun());
    for (int round = 0; round < 2; ++round) {
        try {
            subject.resolveBlocking("box");
            ADD_FAILURE();
        } catch (const SSHResolver::Failure& failure) {
            EXPECT_EQ(failure, SSHResolver::Failure::failed("Bad configuration option: x"));
        }
    }
    EXPECT_EQ(spawns, 2);

    // A program that cannot be started gives the runner's own failure type, not one wrapped in the
    // resolver's.
    SSHResolver missing("/nonexistent/ssh", [this] { return watched; });
    EXPECT_THROW(missing.resolveBlocking("box"), ProcessRunner::Failure);
}

TEST_F(SSHResolverTest, ATimeOutFailsWithSSHsText) {
    const std::string slow = (folder.path / "slow").string();
    // exec makes sleep the very process that was started, so ending it leaves no child behind. It
    // prints nothing, hence the empty text.
    writeScript(slow, "exec sleep 100\n");
    SSHResolver subject(slow, [this] { return watched; });
    try {
        subject.resolveBlocking("box");
        ADD_FAILURE();
    } catch (const SSHResolver::Failure& failure) {
        EXPECT_EQ(failure, SSHResolver::Failure::failed(""));
    }
}

TEST_F(SSHResolverTest, AsynchronousResolutionCompletesOnTheQueue) {
    auto subject = resolver();
    auto queue = OmbryDispatch::SerialQueue::create("resolver-test");
    std::promise<std::pair<bool, std::string>> done;
    subject.resolve("box", std::nullopt, queue, [&](OmbryLibrary::AsyncResult<SSHResolvedConfig> result) {
        done.set_value({queue->isCurrent(), result.get().hostName});
    });
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(future.get(), std::make_pair(true, std::string("box.example.com")));
}

TEST_F(SSHResolverTest, DigestsKeepToTheirBudget) {
    const std::string big = (folder.path / "big").string(), rest = (folder.path / "rest").string();
    writeFile(big, std::string(SSHResolver::digestByteBudget - 1, 'x'));
    writeFile(rest, "y");
    // big is one byte short of the budget and rest fills it exactly. big is listed twice but
    // counted once, or the sum would pass the budget, so four paths give three entries. An absent
    // file gets an entry without a hash.
    const auto exact = SSHResolver::digests({big, rest, big, watched[1]});
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), 3u);
    EXPECT_TRUE(exact->at(big).sha256);
    EXPECT_FALSE(exact->at(watched[1]).sha256);
    // One byte over the budget refuses the whole set rather than leaving a file out.
    writeFile(rest, "yz");
    EXPECT_FALSE(SSHResolver::digests({big, rest}));
    EXPECT_FALSE(SSHResolver::digests({folder.path.string()}));  // a folder cannot be read
    EXPECT_FALSE(SSHResolver::digests({"/dev/zero"}));
    // The limit applies to the list before repeats are merged: these entries are all one path, and
    // still one too many.
    EXPECT_FALSE(SSHResolver::digests(std::vector<std::string>(SSHResolver::maximumConfigFiles + 1, rest)));
    EXPECT_TRUE(SSHResolver::digests(std::vector<std::string>(SSHResolver::maximumConfigFiles, rest)));
}

TEST(SSHResolverFilesTest, DefaultFilesEndWithTheSystemConfiguration) {
    const auto files = SSHResolver::defaultConfigFiles();
    ASSERT_FALSE(files.empty());
    // ssh keeps the first value it finds and reads the system file after the user's, hence its
    // place at the end.
    EXPECT_EQ(files.back(), SSHResolver::systemConfig);
}

}  // namespace
