/*
 * Checks that a launch is judged by its environment, bundle identifier and arguments together,
 * with three outcomes: no profile for an ordinary launch, a profile for a matching isolated one,
 * and an AppValidationProfile::Failure for requests or trees that do not fit. The refusal tests
 * start from a ProfileTree that is valid and vary the request or the files on disk, with a label
 * for each row. The remaining tests take a resolved profile and compare its paths, key, shell
 * environment and working folders with tree.root.
 */
#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/profile/AppValidationProfile.h"
#include "app/tests/support/ProfileTree.h"

namespace fs = std::filesystem;
using Ombry::AppValidationProfile;

namespace {

using Ombry::Testing::kBundle;
using Ombry::Testing::kUUID;
using Ombry::Testing::ProfileTree;
using Ombry::Testing::writeFile;

// Gives the folder an ACL with a named-user entry while its mode reads 0700: once an ACL has a
// mask, the group bits of st_mode show that mask, here ---. A check of the mode bits alone would
// therefore not notice the entry. Returns false if the folder cannot be opened, the text is not
// accepted or the filesystem refuses the ACL.
bool addAclEntry(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    acl_t acl = ::acl_from_text("u::rwx,u:nobody:---,g::---,m::---,o::---");
    bool done = acl && ::acl_set_fd(fd, acl) == 0;
    // acl_from_text allocates its result, so it is freed whether or not it could be set on the
    // folder.
    if (acl) ::acl_free(acl);
    ::close(fd);
    return done;
}

}  // namespace

// With no flag, no root variable and no validation bundle, the launch is an ordinary one: resolve
// returns an empty result and does not throw. A missing bundle identifier and an ordinary one are
// treated alike.
TEST(AppValidationProfileTest, DetectionWithoutProfile) {
    EXPECT_FALSE(AppValidationProfile::resolve({}, std::nullopt, {"ombry"}));
    EXPECT_FALSE(AppValidationProfile::resolve({}, "com.vareklab.ombry", {"ombry"}));
}

TEST(AppValidationProfileTest, RequestsThatFailACheckAreRefused) {
    // The tree itself is valid, so rows that use env can only be refused for their bundle or
    // arguments.
    ProfileTree tree;
    const auto env = tree.environment();
    const std::vector<std::string> once{"ombry", "--isolated-validation"};
    struct Case {
        const char* what;
        AppValidationProfile::Environment environment;
        std::optional<std::string> bundle;
        std::vector<std::string> arguments;
    };
    // Each row gives resolve's three inputs in order. The flag, the validation bundle and the root
    // variable have to agree, so having one without the others is refused and does not fall back
    // to an ordinary launch. The NUL row appends std::string(1, '\0') because a "\0" literal would
    // convert to an empty string and leave the root unchanged.
    const Case cases[] = {
        {"argument twice",
         env,
         kBundle,
         {"ombry", "--isolated-validation", "--isolated-validation"}},
        {"argument without validation bundle", env, "com.vareklab.ombry", once},
        {"argument without bundle", env, std::nullopt, once},
        {"variable without argument", env, "com.vareklab.ombry", {"ombry"}},
        {"variable without bundle", env, std::nullopt, {"ombry"}},
        {"validation bundle without argument", {}, kBundle, {"ombry"}},
        {"bundle suffix not a UUID", env,
         std::string(AppValidationProfile::bundlePrefix) + "nightly", once},
        {"no variable", {}, kBundle, once},
        {"relative root", {{AppValidationProfile::rootVariable, "qa/root"}}, kBundle, once},
        {"empty root", {{AppValidationProfile::rootVariable, ""}}, kBundle, once},
        {"root with NUL",
         {{AppValidationProfile::rootVariable, tree.root.string() + std::string(1, '\0')}},
         kBundle,
         once},
        {"missing root",
         {{AppValidationProfile::rootVariable, "/nonexistent/ombry-qa"}},
         kBundle,
         once},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(AppValidationProfile::resolve(c.environment, c.bundle, c.arguments),
                     AppValidationProfile::Failure)
            << c.what;
    }
    // The program path is compared too.
    EXPECT_THROW(AppValidationProfile::resolve(env, kBundle,
                                               {"--isolated-validation", "--isolated-validation"}),
                 AppValidationProfile::Failure);
}

TEST(AppValidationProfileTest, AValidProfile) {
    ProfileTree tree;
    auto profile = tree.resolve();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->id, kUUID);
    EXPECT_EQ(profile->root, tree.root);
    EXPECT_EQ(profile->home, tree.root / "home");
    EXPECT_EQ(profile->runtime, tree.root / "runtime");
    // The key is optional in the profile, so the ASSERT ends the test before an empty one would be
    // dereferenced. The accepted length is 32 bytes; the next test refuses 31 and 33.
    ASSERT_TRUE(profile->fixtureKey);
    EXPECT_EQ(profile->fixtureKey->byteCount(), 32u);

    // A lower-case marker id names the same UUID; "." and ".." are resolved in the root.
    writeFile(tree.root / "profile.json",
              std::string(R"({"version":1,"id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427"})"));
    auto env = tree.environment();
    // Here home/.. leads back to the root and the final "." stays there, so the resolved root must
    // equal tree.root again.
    env[AppValidationProfile::rootVariable] = tree.root.string() + "/home/../.";
    auto again = AppValidationProfile::resolve(env, kBundle, {"ombry", "--isolated-validation"});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->root, tree.root);
}

// Every row breaks one rule in a fresh tree, so no damage carries over from the row before.
TEST(AppValidationProfileTest, TreesThatBreakTheRulesAreRefused) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> spoil;  // false: the case cannot run here
    };
    const Case cases[] = {
        {"root mode 0750", [](const fs::path& r) { return ::chmod(r.c_str(), 0750) == 0; }},
        {"home mode 0750",
         [](const fs::path& r) { return ::chmod((r / "home").c_str(), 0750) == 0; }},
        {"runtime missing", [](const fs::path& r) { return fs::remove(r / "runtime"); }},
        {"config a symbolic link",
         [](const fs::path& r) {
             // The real folder is kept under another name and linked to, so config still leads to
             // a proper folder and being a link is all that is wrong with it.
             fs::rename(r / "config", r / "real-config");
             fs::create_directory_symlink(r / "real-config", r / "config");
             return true;
         }},
        {"support carries an ACL entry",
         [](const fs::path& r) { return addAclEntry(r / "support"); }},
        {"marker too large",
         [](const fs::path& r) {
             // Version and UUID are right and the text is valid JSON; the padding alone takes 4096
             // bytes, so only the size is at fault.
             writeFile(r / "profile.json", std::string(R"({"version":1,"id":")") + kUUID +
                                               R"(","pad":")" + std::string(4096, ' ') + "\"}");
             return true;
         }},
        {"marker hard-linked twice",
         [](const fs::path& r) {
             // The second name raises the marker's link count to 2, while its content, mode and
             // owner stay the same.
             fs::create_hard_link(r / "profile.json", r / "home" / "second");
             return true;
         }},
        {"marker version 2",
         [](const fs::path& r) {
             writeFile(r / "profile.json", std::string(R"({"version":2,"id":")") + kUUID + "\"}");
             return true;
         }},
        {"marker of another UUID",
         [](const fs::path& r) {
             // A well-formed marker whose id differs from the UUID the launch asks for.
             writeFile(r / "profile.json",
                       R"({"version":1,"id":"00000000-0000-0000-0000-000000000000"})");
             return true;
         }},
        {"marker not JSON",
         [](const fs::path& r) {
             writeFile(r / "profile.json", "{version");
             return true;
         }},
        {"marker readable by others",
         [](const fs::path& r) { return ::chmod((r / "profile.json").c_str(), 0644) == 0; }},
        {"key of 31 bytes",
         [](const fs::path& r) {
             // One byte short of the 32 that are required; the next row is one byte over, so
             // neither padding nor cutting off passes.
             writeFile(r / "fixture-key.bin", std::string(31, 'k'));
             return true;
         }},
        {"key of 33 bytes",
         [](const fs::path& r) {
             writeFile(r / "fixture-key.bin", std::string(33, 'k'));
             return true;
         }},
    };
    for (const auto& c : cases) {
        ProfileTree tree;
        // Resolving before the damage proves that the later exception comes from the spoiling step
        // and not from a tree that was refused anyway.
        ASSERT_TRUE(tree.resolve()) << c.what;
        // A row that cannot be prepared, such as an ACL on a filesystem without them, counts as a
        // failure and is not skipped silently; the other rows still run.
        if (!c.spoil(tree.root)) {
            ADD_FAILURE() << "could not prepare: " << c.what;
            continue;
        }
        EXPECT_THROW(tree.resolve(), AppValidationProfile::Failure) << c.what;
    }
}

TEST(AppValidationProfileTest, ShellEnvironmentIsExactlyTheElevenVariables) {
    ProfileTree tree;
    auto profile = tree.resolve();
    ASSERT_TRUE(profile);
    auto env = profile->shellEnvironment();
    const std::string home = (tree.root / "home").string();
    // The whole map is compared, so an extra variable, for instance one inherited from the test
    // process, fails just like a missing or changed one.
    AppValidationProfile::Environment expected{
        {"HOME", home},
        {"ZDOTDIR", home},
        {"XDG_CONFIG_HOME", (tree.root / "config").string()},
        {"XDG_DATA_HOME", (tree.root / "support").string()},
        {"TMPDIR", (tree.root / "runtime").string()},
        {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
        {"SHELL", "/bin/zsh"},
        {"USER", "ombry-qa"},
        {"LOGNAME", "ombry-qa"},
        {"LANG", "en_US.UTF-8"},
        {"HISTFILE", home + "/.zsh_history"},
    };
    EXPECT_EQ(env, expected);
}

TEST(AppValidationProfileTest, WorkingFoldersStayInsideTheRoot) {
    ProfileTree tree;
    auto profile = tree.resolve();
    ASSERT_TRUE(profile);
    // Without a requested folder the shell starts in home. Results are in canonical form, so the
    // expected values are made canonical too.
    EXPECT_EQ(profile->workingDirectory(std::nullopt), fs::canonical(tree.root / "home").string());
    EXPECT_EQ(profile->workingDirectory(tree.root.string()), fs::canonical(tree.root).string());
    EXPECT_THROW(profile->workingDirectory("/tmp"), AppValidationProfile::Failure);
    // This path begins with the root's text but is not below it: for a root /x/r it is
    // /x/r-sibling. A plain string prefix test would let it through.
    EXPECT_THROW(profile->workingDirectory(tree.root.string() + "-sibling"),
                 AppValidationProfile::Failure);
    // Going up twice from home ends in the root's parent, so the path has to be resolved before it
    // is compared.
    EXPECT_THROW(profile->workingDirectory(tree.root.string() + "/home/../.."),
                 AppValidationProfile::Failure);

    // A link outside the root that resolves inside it is used in its resolved form.
    fs::path link = tree.root.string() + "-link";
    fs::create_directory_symlink(tree.root / "support", link);
    EXPECT_EQ(profile->workingDirectory(link.string()),
              fs::canonical(tree.root / "support").string());
    // The link lies beside the root and not in it, so it is removed by hand.
    fs::remove(link);
    // A link inside the root that leads out is refused.
    fs::create_directory_symlink("/tmp", tree.root / "home" / "out");
    EXPECT_THROW(profile->workingDirectory((tree.root / "home" / "out").string()),
                 AppValidationProfile::Failure);
}

// The sentence is compared in full; adjacent literals join without a separator, so each carries
// its own trailing space.
TEST(AppValidationProfileTest, RefusalSentence) {
    EXPECT_STREQ(AppValidationProfile::Failure().what(),
                 "Invalid isolated QA profile. Use a matching validation bundle, launch flag and "
                 "owned private "
                 "fixture directory. Ombry stopped before opening ordinary app data.");
}
