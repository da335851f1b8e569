/*
 * Tests digests, requirements, program files and socket peers against real files and processes.
 * The file tests work on copies of a system program in temporary folders, altering one property at
 * a time. The peer tests fork a child that connects to a listening Unix socket, so that the kernel
 * records a genuine process as the peer. Several tests rely on system programs such as /bin/true,
 * /bin/sleep and sha256sum being present.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/codesign/CodeDigest.h"
#include "platform/codesign/CodeRequirement.h"
#include "platform/codesign/GuestCode.h"
#include "platform/codesign/StaticCode.h"

namespace {

using OmbryCodeSign::CodeDigest;
using OmbryCodeSign::CodeRequirement;
using OmbryCodeSign::GuestCode;
using OmbryCodeSign::StaticCode;
namespace fs = std::filesystem;

// The SHA-256 of the three bytes "abc". It also serves as a well-formed digest that does not
// belong to the program under test.
constexpr const char* abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Gives nothing both when the file cannot be opened and when reading it fails.
std::optional<CodeDigest> digestOfFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    auto digest = CodeDigest::ofDescriptor(descriptor);
    ::close(descriptor);
    return digest;
}

// A new temporary folder for each object, removed with its contents when the object goes.
class Folder {
  public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "ombry-codesign-XXXXXX").string();
        // mkdtemp() writes the chosen name over the X characters in place, so the string must be
        // writable and is stored only afterwards.
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

TEST(CodeDigest, HexRoundTripAndRefusals) {
    const auto digest = CodeDigest::fromHex(abcDigest);
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->hex(), abcDigest);
    std::string upper = abcDigest;
    for (auto& character : upper) character = static_cast<char>(std::toupper(character));
    EXPECT_EQ(CodeDigest::fromHex(upper), digest);

    // The first three texts have a wrong length. The others keep 64 characters with one bad among
    // them, at the start, the middle or the very end, so the digit check has to refuse them.
    const std::string refused[] = {
        "",
        std::string(abcDigest).substr(1),
        std::string(abcDigest) + "0",
        std::string(abcDigest).replace(10, 1, "g"),
        std::string(abcDigest).replace(0, 1, " "),
        std::string(abcDigest).replace(63, 1, std::string(1, '\0')),
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(CodeDigest::fromHex(text)) << text;
    }
}

TEST(CodeDigest, RandomTextNeverParsesUnlessHex) {
    // The fixed seed produces the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 69, so about 2000 / 70, some 28 texts, have the right length and
        // get as far as the digit check.
        std::string text(random() % 70, '\0');
        for (auto& character : text) character = static_cast<char>(random() % 256);
        const bool allHex = text.size() == 64 &&
                            text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        EXPECT_EQ(CodeDigest::fromHex(text).has_value(), allHex);
    }
}

TEST(CodeDigest, DigestsAFileFromItsBytes) {
    Folder folder;
    const struct {
        std::string content;
        std::string hex;
    } cases[] = {
        {"abc", abcDigest},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // Longer than one read, so the digest spans several updates.
        {std::string(200'000, 'a'), ""},
    };
    for (const auto& testCase : cases) {
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is read. Opening it truncates, so each case replaces the content of the one before.
        std::ofstream(folder / "file", std::ios::binary) << testCase.content;
        const auto digest = digestOfFile(folder / "file");
        ASSERT_TRUE(digest);
        // Tells the short cases, which carry their expected digest, from the long one, which
        // carries none. Its 200,000 bytes need at least four reads of 65,536.
        if (testCase.content.size() < 100) {
            EXPECT_EQ(digest->hex(), testCase.hex);
        } else {
            // Compare against the system's own tool for the long input.
            const std::string command = "sha256sum " + (folder / "file") + " > " + (folder / "sum");
            ASSERT_EQ(std::system(command.c_str()), 0);
            std::string expected;
            // Extraction stops at the first space, leaving out the file name that the tool prints
            // after the digest.
            std::ifstream(folder / "sum") >> expected;
            EXPECT_EQ(digest->hex(), expected);
        }
    }
    EXPECT_FALSE(CodeDigest::ofDescriptor(-1));
}

TEST(CodeRequirement, ParsesOnlyTheDigestForm) {
    const auto requirement = CodeRequirement::fromText(std::string("sha256:") + abcDigest);
    ASSERT_TRUE(requirement);
    EXPECT_EQ(requirement->digest.hex(), abcDigest);
    // Covers a missing prefix, another algorithm, a space after the prefix, a prefix in capitals,
    // a trailing space that makes 65 characters, a prefix alone and no text at all.
    for (const std::string& text :
         {std::string(abcDigest), std::string("sha1:") + abcDigest,
          std::string("sha256: ") + abcDigest, std::string("SHA256:") + abcDigest,
          std::string("sha256:") + abcDigest + " ", std::string("sha256:"), std::string()}) {
        EXPECT_FALSE(CodeRequirement::fromText(text)) << text;
    }
}

// One change to a valid copy of a program and the verdict it must lead to. sameAnchor chooses
// between the program's real digest and an unrelated one.
struct StaticCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*prepare)(const std::string& path);
    bool sameAnchor;
    StaticCode::Validity expected;
};

TEST(StaticCode, ChecksOwnerModeKindAndDigest) {
    const std::string original = "/bin/true";
    const auto anchor = digestOfFile(original);
    ASSERT_TRUE(anchor);
    // The cases with a wrong mode keep the right bytes and the right anchor, so the mode alone
    // decides their verdict.
    const StaticCase cases[] = {
        {"exact copy", [](const std::string&) {}, true, StaticCode::Validity::valid},
        {"group-writable", [](const std::string& path) { ::chmod(path.c_str(), 0775); }, true,
         StaticCode::Validity::writableByOthers},
        {"world-writable", [](const std::string& path) { ::chmod(path.c_str(), 0757); }, true,
         StaticCode::Validity::writableByOthers},
        {"not executable", [](const std::string& path) { ::chmod(path.c_str(), 0644); }, true,
         StaticCode::Validity::notExecutable},
        {"one byte added",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << '\0'; }, true,
         StaticCode::Validity::digestMismatch},
        {"other anchor", [](const std::string&) {}, false, StaticCode::Validity::digestMismatch},
        {"a folder",
         [](const std::string& path) {
             // The copy is removed first because a folder cannot be created where a file has the
             // same name.
             fs::remove(path);
             fs::create_directory(path);
         },
         true, StaticCode::Validity::notRegularFile},
        {"missing", [](const std::string& path) { fs::remove(path); }, true,
         StaticCode::Validity::unreadable},
    };
    for (const auto& testCase : cases) {
        // A new folder gives every case a path of its own, so a result remembered by path from an
        // earlier case cannot answer for this one.
        Folder folder;
        const auto path = folder / "program";
        fs::copy_file(original, path);
        ::chmod(path.c_str(), 0755);
        // Runs after the mode is set to 0755, so that a mode set by the case is the one checked.
        testCase.prepare(path);
        const auto otherAnchor = *CodeDigest::fromHex(abcDigest);
        EXPECT_EQ(StaticCode::checkValidity(path, testCase.sameAnchor ? *anchor : otherAnchor),
                  testCase.expected)
            << testCase.name;
    }
    EXPECT_EQ(StaticCode::checkValidity("", *anchor), StaticCode::Validity::unreadable);
}

TEST(StaticCode, RefusesAProgramOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    Folder folder;
    const auto path = folder / "program";
    fs::copy_file("/bin/true", path);
    // As root, the effective user and the always accepted owner are both 0, so any other owner
    // must be refused.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(StaticCode::checkValidity(path, *digestOfFile("/bin/true")),
              StaticCode::Validity::wrongOwner);
}

// A listening socket in a private folder; children connect to it.
class TestListener {
  public:
    TestListener() {
        address_.sun_family = AF_UNIX;
        const auto path = folder_ / "socket";
        // Copies at most one byte less than the field holds into a zeroed address, so the path
        // stays terminated.
        std::strncpy(address_.sun_path, path.c_str(), sizeof address_.sun_path - 1);
        descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address_),
                         sizeof address_),
                  0);
        // Listening starts before any child is forked, so a child's connect() can complete and
        // wait in the queue until accept() is called.
        EXPECT_EQ(::listen(descriptor_, 4), 0);
    }
    // The folder is a member and is destroyed after this body, taking the socket's file with it.
    ~TestListener() { ::close(descriptor_); }

    // Forks a child that connects, then runs the program (or ends at once when none).
    pid_t connectChild(const char* program) {
        const pid_t pid = ::fork();
        // The child leaves through _exit() on every path, so it never runs the destructors or exit
        // handlers it inherited, which would remove the parent's folder.
        if (pid == 0) {
            // Opened without SOCK_CLOEXEC on purpose: the connection has to stay open across
            // execl() for the new program to count as a live peer.
            const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(client, reinterpret_cast<const sockaddr*>(&address_),
                          sizeof address_) != 0) {
                ::_exit(2);
            }
            // execl() returns only when it fails, and the child then ends like one without a
            // program, which closes the connection.
            if (program != nullptr) {
                ::execl(program, program, "30", static_cast<char*>(nullptr));
            }
            ::_exit(0);
        }
        return pid;
    }
    int accept() { return ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC); }

  private:
    Folder folder_;
    sockaddr_un address_{};
    int descriptor_ = -1;
};

TEST(GuestCode, ReadsTheProgramOfTheLivePeerProcess) {
    TestListener listener;
    const pid_t child = listener.connectChild("/bin/sleep");
    ASSERT_GT(child, 0);
    const int connection = listener.accept();
    ASSERT_GE(connection, 0);
    // The child has connected; its program is sleep once /proc says so.
    const auto sleepDigest = digestOfFile("/bin/sleep");
    std::optional<GuestCode> guest;
    // Until execl() takes effect the child still runs this test's own program and has its digest.
    // The loop allows 500 × 10 ms, about 5 seconds, for the change.
    for (int attempt = 0; attempt < 500; ++attempt) {
        guest = GuestCode::ofSocketPeer(connection);
        if (guest && guest->digest == *sleepDigest) break;
        ::usleep(10'000);
    }
    // Shows only that some peer was read; if the loop ran out, the digest comparison below is what
    // fails.
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->pid, child);
    EXPECT_EQ(guest->user, ::geteuid());
    EXPECT_EQ(guest->digest, *sleepDigest);
    const auto requirement = CodeRequirement{*sleepDigest};
    EXPECT_TRUE(requirement.isSatisfiedBy(*guest));
    EXPECT_FALSE(CodeRequirement{*digestOfFile("/bin/true")}.isSatisfiedBy(*guest));
    // Differs from the accepted guest in the user alone, so a matching digest is shown not to be
    // enough.
    auto otherUser = *guest;
    otherUser.user = ::geteuid() + 1;
    EXPECT_FALSE(requirement.isSatisfiedBy(otherUser));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Gone and reaped: its process id names nothing or someone else now.
    EXPECT_FALSE(GuestCode::ofSocketPeer(connection));
    ::close(connection);
}

TEST(GuestCode, NothingForAPeerThatEndedOrAnUnconnectedDescriptor) {
    TestListener listener;
    const pid_t child = listener.connectChild(nullptr);
    ASSERT_GT(child, 0);
    const int connection = listener.accept();
    ASSERT_GE(connection, 0);
    // Reaps the child first, so its process is certainly gone when the peer is examined.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(GuestCode::ofSocketPeer(connection));
    ::close(connection);

    // A live peer (this very process) that has closed its end.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // The peer is accepted while both ends are open, so the refusal after the close can come only
    // from the closed end.
    EXPECT_TRUE(GuestCode::ofSocketPeer(pair[0]));
    ::close(pair[1]);
    EXPECT_FALSE(GuestCode::ofSocketPeer(pair[0]));
    ::close(pair[0]);

    EXPECT_FALSE(GuestCode::ofSocketPeer(-1));
    const int unconnected = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket that was never connected has no peer process, so its credentials hold no positive
    // process id.
    EXPECT_FALSE(GuestCode::ofSocketPeer(unconnected));
    ::close(unconnected);
}

}  // namespace
