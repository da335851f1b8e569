// The hook installer on real files under a private home: status, plans and their differences,
// applying with the review check, the private backup and the kept mode; results read back by
// nlohmann and toml++; the installed commands run by a real sh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/HookInstaller.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using Testing::contentsOf;
using Testing::writeFile;
using Json = nlohmann::json;
using Target = HookInstaller::Target;
using Status = HookInstaller::Status;
using Case = HookInstallerFailureCase;
namespace fs = std::filesystem;

// Taken once for the whole run. Tests that pass it to several applies put them all in one second,
// which is what brings out the "-2" and "-3" backup names.
const auto now = std::chrono::system_clock::now();

// Follows a symbolic link to its target. The mask drops the file type and keeps the permission and
// special bits; when stat fails the test is marked failed and the result is 0.
unsigned modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Catches only the installer's own failure type, so a std::system_error passes through to the
// test. When the body does not throw, the test is already marked failed and the returned case is
// only there to return something.
template <typename Body>
Case failureOf(Body&& body) {
    try {
        body();
    } catch (const HookInstaller::Failure& failure) {
        return failure.failureCase();
    }
    ADD_FAILURE() << "no failure";
    return Case::conflict;
}

// The group expected for one event, built apart from the installer's own JSON code. Only the
// PermissionRequest entry carries the timeout of 120.
Json ourGroup(bool permission) {
    Json entry = {{"type", "command"}, {"command", std::string(HookInstaller::claudeCommand)}};
    if (permission) entry["timeout"] = 120;
    return Json{{"matcher", ""}, {"hooks", Json::array({entry})}};
}

// The backup name for `now`: the file name, ".ombry-backup-" and the local time stamp.
std::string backupName(const std::string& file) {
    // Local time, not UTC, and without a suffix: this is the name of the first backup in that
    // second. Later ones add "-2", "-3" and so on to it.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return file + ".ombry-backup-" + stamp;
}

// Goes by the name alone, so a folder or another file's backup would be listed too. The order is
// that of the directory, which is unspecified.
std::vector<std::string> backupsIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".ombry-backup-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

class HookInstallerTest : public ::testing::Test {
  protected:
    // The installer finds its files through HOME, so this must run before a test asks for a path;
    // otherwise the tests would work on the real settings.
    void SetUp() override {
        // Copied into a string because the pointer from getenv need not stay valid after setenv.
        // An unset HOME stays an empty optional, so TearDown can unset it again instead of leaving
        // it blank.
        if (const char* old = std::getenv("HOME")) oldHome_ = old;
        ::setenv("HOME", home.path.c_str(), 1);
    }
    void TearDown() override {
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

    // Plans and applies an install or removal on the target's file; returns the backup.
    std::optional<fs::path> applied(Target target, bool install) {
        // Plans on the very text just read, so the check in apply finds the file unchanged. A
        // failure in reading or planning leaves before anything is written. The result is empty
        // when there was no file to back up or nothing to change.
        const auto file = HookInstaller::settingsURL(target);
        const auto text = HookInstaller::readSettings(file);
        const auto plan = install ? HookInstaller::planInstall(target, text)
                                  : HookInstaller::planRemoval(target, text);
        return HookInstaller::apply(plan, file, now);
    }

    // Must stay declared before the two paths below, whose initializers use it: members are
    // initialized in the order of declaration.
    Testing::TemporaryFolder home{"ombry-hooks"};
    fs::path claude = home.path / ".claude" / "settings.json";
    fs::path codex = home.path / ".codex" / "config.toml";

  private:
    std::optional<std::string> oldHome_;
};

TEST_F(HookInstallerTest, ConstantsAndTargets) {
    // The sizes pin the installed text, so that an accidental edit of a command shows up here.
    EXPECT_EQ(HookInstaller::claudeCommand.size(), 61u);
    EXPECT_EQ(HookInstaller::codexNotifyLine.size(), 108u);
    EXPECT_EQ(HookInstaller::codexAddition().size(), 183u);
    EXPECT_EQ(HookInstaller::settingsURL(Target::claudeCode), claude);
    EXPECT_EQ(HookInstaller::settingsURL(Target::codex), codex);
    EXPECT_EQ(HookInstaller::displayName(Target::claudeCode), "Claude Code");
    EXPECT_EQ(HookInstaller::displayName(Target::codex), "Codex");
    EXPECT_EQ(HookInstaller::targetWithRawValue("codex"), Target::codex);
    EXPECT_EQ(HookInstaller::targetWithRawValue("claudeCode"), Target::claudeCode);
    // Raw values are case-sensitive, and the display name "Codex" is not one of them.
    EXPECT_FALSE(HookInstaller::targetWithRawValue("Codex"));
}

TEST_F(HookInstallerTest, AbsentClaudeSettingsAreCreatedPrivately) {
    // An absent file reads as an empty optional, not as an empty string. It can be planned on, and
    // the plan then has "" as its text before.
    EXPECT_EQ(HookInstaller::readSettings(claude), std::nullopt);
    EXPECT_EQ(HookInstaller::status(Target::claudeCode, std::nullopt), Status::notInstalled());
    const auto plan = HookInstaller::planInstall(Target::claudeCode, std::nullopt);
    EXPECT_EQ(plan.before, "");
    const auto written = Json::parse(plan.after);
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written["hooks"].size(), 6u);
    for (const auto event : HookInstaller::claudeEvents)
        EXPECT_EQ(written["hooks"][std::string(event)],
                  Json::array({ourGroup(event == "PermissionRequest")}))
            << event;
    // No earlier file, so no backup. The folder is created as well, and both get modes that shut
    // out other users.
    EXPECT_EQ(HookInstaller::apply(plan, claude, now), std::nullopt);
    EXPECT_EQ(modeOf(claude.parent_path()), 0700u);
    EXPECT_EQ(modeOf(claude), 0600u);
    EXPECT_EQ(contentsOf(claude), plan.after);
    EXPECT_EQ(HookInstaller::status(Target::claudeCode, contentsOf(claude)), Status::installed());
    EXPECT_TRUE(backupsIn(claude.parent_path()).empty());
}

TEST_F(HookInstallerTest, WhiteSpaceOnlyClaudeSettings) {
    // Status and install differ on blank text: status calls it unreadable, while an install starts
    // from an empty object. Removal has nothing to take out and refuses it as invalid JSON.
    const std::string blank = " \n\t\n";
    EXPECT_EQ(HookInstaller::status(Target::claudeCode, blank),
              Status::unreadable("not valid JSON"));
    const auto plan = HookInstaller::planInstall(Target::claudeCode, blank);
    EXPECT_EQ(Json::parse(plan.after).size(), 1u);
    EXPECT_EQ(failureOf([&] { HookInstaller::planRemoval(Target::claudeCode, blank); }),
              Case::invalidJSON);
}

TEST_F(HookInstallerTest, UserHooksAreKeptOnInstallAndRemoval) {
    // One group with two entries: a plain one, and one the user wrote that also calls "ombry
    // hook". The second makes this group a test of how the installer tells its own entries from
    // others.
    const Json userGroup = {
        {"matcher", "Bash"},
        {"hooks", Json::array({{{"type", "command"}, {"command", "notify-send done"}},
                               {{"type", "command"},
                                {"command", "command -v ombry && ombry hook claude"}}})}};
    const Json original = {
        {"model", "opus"},
        {"permissions", {{"allow", Json::array({"Bash(ls:*)"})}}},
        {"hooks", {{"Stop", Json::array({userGroup})}, {"PreToolUse", Json::array({userGroup})}}}};
    writeFile(claude, original.dump());
    // The user's own "ombry hook" entry counts as present for Stop and PreToolUse is not ours to
    // judge.
    ASSERT_EQ(HookInstaller::status(Target::claudeCode, contentsOf(claude)).statusCase,
              Status::Case::partial);
    applied(Target::claudeCode, true);
    auto installed = Json::parse(contentsOf(claude));
    EXPECT_EQ(installed["model"], "opus");
    EXPECT_EQ(installed["permissions"], original["permissions"]);
    // The user's own entry already serves Stop, so no second group is added there and the hook
    // would not run twice. SessionStart had none and gets the installer's group.
    EXPECT_EQ(installed["hooks"]["Stop"], Json::array({userGroup}));
    EXPECT_EQ(installed["hooks"]["SessionStart"], Json::array({ourGroup(false)}));

    // Without the user's marker entry, install appends after the user's group.
    Json plain = original;
    // Takes the marker entry out of Stop only. PreToolUse keeps both of its entries, which the
    // removal below depends on.
    plain["hooks"]["Stop"][0]["hooks"].erase(1);
    writeFile(claude, plain.dump());
    applied(Target::claudeCode, true);
    installed = Json::parse(contentsOf(claude));
    EXPECT_EQ(installed["hooks"]["Stop"],
              Json::array({plain["hooks"]["Stop"][0], ourGroup(false)}));

    applied(Target::claudeCode, false);
    const auto removed = Json::parse(contentsOf(claude));
    // Any entry whose command holds the marker counts as the installer's, also in PreToolUse.
    const Json userOnly = {{"matcher", "Bash"}, {"hooks", Json::array({userGroup["hooks"][0]})}};
    // The whole object is compared, so the events that held only the installer's group must have
    // lost their keys too. In PreToolUse the group survives with the one entry that is left.
    EXPECT_EQ(removed["hooks"],
              Json({{"Stop", plain["hooks"]["Stop"]}, {"PreToolUse", Json::array({userOnly})}}));
    EXPECT_EQ(removed["model"], "opus");
}

TEST_F(HookInstallerTest, PartialInstallAddsOnlyTheMissingEvents) {
    Json hooks = Json::object();
    // Four of the six events, so PermissionRequest and Stop are missing, and status must name them
    // in this order.
    for (const auto event : {"SessionStart", "UserPromptSubmit", "Notification", "SessionEnd"})
        hooks[event] = Json::array({ourGroup(false)});
    const std::string text = Json({{"hooks", hooks}}).dump();
    EXPECT_EQ(HookInstaller::status(Target::claudeCode, text),
              Status::partial({"PermissionRequest", "Stop"}));
    const auto plan = HookInstaller::planInstall(Target::claudeCode, text);
    const auto after = Json::parse(plan.after);
    // An array of exactly one group: an event that was already served must not get a second one.
    EXPECT_EQ(after["hooks"]["SessionStart"], Json::array({ourGroup(false)}));
    EXPECT_EQ(after["hooks"]["PermissionRequest"], Json::array({ourGroup(true)}));
    EXPECT_EQ(after["hooks"]["Stop"], Json::array({ourGroup(false)}));
    EXPECT_EQ(HookInstaller::status(Target::claudeCode, plan.after), Status::installed());
}

TEST_F(HookInstallerTest, InstallingTwiceChangesNothing) {
    applied(Target::claudeCode, true);
    // The inode number shows whether the file was replaced: a new file renamed over it would have
    // a different one. Together with the missing backup this shows that an empty plan leaves the
    // file alone.
    struct stat first {};
    ASSERT_EQ(::stat(claude.c_str(), &first), 0);
    const auto plan = HookInstaller::planInstall(Target::claudeCode, contentsOf(claude));
    EXPECT_EQ(plan.after, plan.before);
    EXPECT_EQ(plan.diff, "");
    EXPECT_EQ(HookInstaller::apply(plan, claude, now), std::nullopt);
    struct stat second {};
    ASSERT_EQ(::stat(claude.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_TRUE(backupsIn(claude.parent_path()).empty());
}

TEST_F(HookInstallerTest, RemovingOnlyOurHooksDropsTheHooksKey) {
    writeFile(claude, "{\"theme\": \"dark\", \"env\": {\"A\": \"b/c\"}}");
    applied(Target::claudeCode, true);
    applied(Target::claudeCode, false);
    const auto removed = Json::parse(contentsOf(claude));
    EXPECT_FALSE(removed.contains("hooks"));
    // The "hooks" key goes entirely and does not stay behind as an empty object. The comparison is
    // on parsed JSON, so the original spacing is not expected back.
    EXPECT_EQ(removed, Json::parse("{\"theme\": \"dark\", \"env\": {\"A\": \"b/c\"}}"));
    EXPECT_NE(contentsOf(claude).find("\"b/c\""), std::string::npos);  // "/" unescaped
    EXPECT_EQ(contentsOf(claude).back(), '\n');
}

TEST_F(HookInstallerTest, CodexTable) {
    const std::string addition = HookInstaller::codexAddition();
    // This notify belongs to the table profiles.fast and not to the top level, so it neither
    // counts as installed nor conflicts.
    const std::string tabled = "[profiles.fast]\nnotify = [\"x\"]\nmodel = \"o3\"\n";
    const std::string rest = "model = \"o3\"\n\n[tui]\nnotifications = true\n";
    // The spaces around the notify line are there to be trimmed: the conflict message below quotes
    // the line without them.
    const std::string foreign = "  notify = [\"notify-send\", \"done\"]  \nmodel = \"o3\"\n";

    EXPECT_EQ(HookInstaller::status(Target::codex, std::string()), Status::notInstalled());
    EXPECT_EQ(HookInstaller::planInstall(Target::codex, std::string()).after, addition);
    EXPECT_EQ(HookInstaller::status(Target::codex, tabled), Status::notInstalled());
    // The addition goes in front of the existing text. After a table header such as
    // [profiles.fast], TOML would take the notify key as part of that table.
    EXPECT_EQ(HookInstaller::planInstall(Target::codex, tabled).after, addition + tabled);
    EXPECT_EQ(HookInstaller::status(Target::codex, addition + rest), Status::installed());
    // The key must match whole, so a longer name that begins with "notify" does not count. Tabs
    // around the equals sign do not hide it.
    EXPECT_FALSE(HookInstaller::topLevelNotifyLine("notify_command = 1\n"));
    EXPECT_EQ(HookInstaller::topLevelNotifyLine("notify\t=\t[]"), "notify\t=\t[]");

    const std::string message =
        "Codex already runs its own notify program: notify = [\"notify-send\", \"done\"]";
    EXPECT_EQ(HookInstaller::status(Target::codex, foreign), Status::conflict(message));
    try {
        HookInstaller::planInstall(Target::codex, foreign);
        ADD_FAILURE() << "installed over a foreign notify";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Case::conflict);
        EXPECT_EQ(std::string(failure.what()), message);
    }
    // Removal leaves a foreign line alone.
    EXPECT_EQ(HookInstaller::planRemoval(Target::codex, foreign).after, foreign);

    writeFile(codex, rest);
    applied(Target::codex, true);
    EXPECT_EQ(contentsOf(codex), addition + rest);
    // A separate TOML parser reads the result, which shows that the quoting inside the added line
    // is valid and that the user's keys still have their values.
    const auto parsed = toml::parse(contentsOf(codex));
    ASSERT_TRUE(parsed["notify"].as_array());
    EXPECT_EQ(parsed["notify"].as_array()->size(), 4u);
    EXPECT_EQ(parsed["model"].value_or(std::string()), "o3");
    const auto removal = HookInstaller::planRemoval(Target::codex, contentsOf(codex));
    // Removal gives back the earlier text byte for byte, and the difference lists only the two
    // added lines, with no feed after the last.
    EXPECT_EQ(removal.after, rest);
    EXPECT_EQ(removal.diff, "- " + std::string(HookInstaller::codexComment) + "\n- " +
                                std::string(HookInstaller::codexNotifyLine));
    HookInstaller::apply(removal, codex, now);
    EXPECT_EQ(contentsOf(codex), rest);
}

TEST_F(HookInstallerTest, ChangedOrDeletedAfterReviewIsRefused) {
    writeFile(claude, "{}");
    const auto plan = HookInstaller::planInstall(Target::claudeCode, contentsOf(claude));
    // An edit between plan and apply: the file no longer holds the text the plan was made from.
    // Writing the plan would lose the edit, so apply must refuse and leave the new text.
    writeFile(claude, "{\"edited\": true}");
    EXPECT_EQ(failureOf([&] { HookInstaller::apply(plan, claude, now); }),
              Case::changedSinceReview);
    EXPECT_EQ(contentsOf(claude), "{\"edited\": true}");
    // Deletion counts as a change as well, since the plan was made from "{}" and not from an
    // absent file. The file must not come back, and neither refusal may leave a backup.
    fs::remove(claude);
    EXPECT_EQ(failureOf([&] { HookInstaller::apply(plan, claude, now); }),
              Case::changedSinceReview);
    EXPECT_FALSE(fs::exists(claude));
    EXPECT_TRUE(backupsIn(claude.parent_path()).empty());
}

TEST_F(HookInstallerTest, ModeIsKeptAndTheBackupIsPrivate) {
    const std::string before = "{\"apiKeyHelper\": \"secret\"}";
    writeFile(claude, before);
    ::chmod(claude.c_str(), 0644);
    // With no umask, a backup created with open permissions would keep them and fail the check
    // below. The mask belongs to the whole process, so it is put back right after the apply.
    const mode_t oldMask = ::umask(0);  // the backup is private whatever the umask
    const auto backup = applied(Target::claudeCode, true);
    ::umask(oldMask);
    ASSERT_TRUE(backup);
    // The two modes differ on purpose: the settings file keeps the 0644 it had, while its copy is
    // readable by the owner alone.
    EXPECT_EQ(modeOf(claude), 0644u);
    EXPECT_EQ(modeOf(*backup), 0600u);
    EXPECT_EQ(contentsOf(*backup), before);
    EXPECT_EQ(backup->filename(), backupName("settings.json"));
    EXPECT_EQ(backup->parent_path(), claude.parent_path());
}

TEST_F(HookInstallerTest, BackupThatCannotBeMadeStopsTheWrite) {
    writeFile(claude, "{}");
    const auto plan = HookInstaller::planInstall(Target::claudeCode, contentsOf(claude));
    // Every name of this second is taken by a folder, which is neither deleted nor replaced.
    for (int attempt = 1; attempt <= HookInstaller::maximumBackupsPerSecond; ++attempt)
        fs::create_directories(claude.parent_path() /
                               (backupName("settings.json") +
                                (attempt == 1 ? "" : "-" + std::to_string(attempt))) /
                               "x");
    // A system error and not one of the installer's own failures. The backup comes before the
    // write, so the settings are still "{}". Each blocking folder contains an "x" folder, so that
    // it is not empty and a plain rmdir or rename over it would fail.
    EXPECT_THROW(HookInstaller::apply(plan, claude, now), std::system_error);
    EXPECT_EQ(contentsOf(claude), "{}");
}

TEST_F(HookInstallerTest, BackupsInOneSecondNeverReplaceEachOther) {
    // The person's own settings with a Stop hook of their own; install, then remove, in the
    // same second, then once more: each apply keeps its own backup.
    const std::string original =
        "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": \"command\", \"command\": \"say done\"}]}]}}";
    writeFile(claude, original);
    const auto first = applied(Target::claudeCode, true);
    const auto installed = contentsOf(claude);
    const auto second = applied(Target::claudeCode, false);
    const auto third = applied(Target::claudeCode, true);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->filename(), backupName("settings.json"));
    EXPECT_EQ(second->filename(), backupName("settings.json") + "-2");
    EXPECT_EQ(third->filename(), backupName("settings.json") + "-3");
    EXPECT_EQ(contentsOf(*first), original);
    EXPECT_EQ(contentsOf(*second), installed);
    // Without a difference between the two texts, the checks above could not tell which state each
    // backup holds.
    EXPECT_NE(installed, original);
    EXPECT_EQ(backupsIn(claude.parent_path()).size(), 3u);
}

TEST_F(HookInstallerTest, SymbolicLinkIsWrittenThroughAndBackedUpBesideTheLink) {
    // A dotfiles repository's working tree holds the real file: a backup there would be taken by
    // the next "git add -A".
    const auto dotfiles = home.path / "dotfiles" / "claude.json";
    const std::string original = "{\"model\": \"opus\"}";
    writeFile(dotfiles, original);
    fs::create_directories(claude.parent_path());
    fs::create_symlink(dotfiles, claude);
    const auto backup = applied(Target::claudeCode, true);
    // The link itself must survive: a rename over its path would put a regular file there and
    // leave the dotfiles copy out of date.
    EXPECT_TRUE(fs::is_symlink(claude));
    EXPECT_EQ(HookInstaller::status(Target::claudeCode, contentsOf(dotfiles)), Status::installed());
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->parent_path(), claude.parent_path());
    EXPECT_EQ(backup->filename(), backupName("settings.json"));
    // The backup is a copy of the contents. A copied link would point to the file that has just
    // been changed.
    EXPECT_FALSE(fs::is_symlink(*backup));
    EXPECT_EQ(modeOf(*backup), 0600u);
    EXPECT_EQ(contentsOf(*backup), original);
    std::vector<std::string> inDotfiles;
    for (const auto& entry : fs::directory_iterator(dotfiles.parent_path()))
        inDotfiles.push_back(entry.path().filename().string());
    // The listing must hold the one file only, so a temporary file left behind from the write
    // would fail here too.
    EXPECT_EQ(inDotfiles, std::vector<std::string>{"claude.json"});
}

// Sixty install and removal cycles, a second apart and some within one second, leave the
// person's original file and the newest backups; names that only look like backups, another
// file's backups and a folder with a backup's name are never touched.
TEST_F(HookInstallerTest, BackupsArePrunedAndTheOriginalIsAlwaysKept) {
    const std::string original = "{\"permissions\": {\"allow\": []}}";
    writeFile(claude, original);
    const auto folder = claude.parent_path();
    const auto stamp = [](std::chrono::system_clock::time_point time) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
        std::tm local{};
        ::localtime_r(&seconds, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        return std::string(text);
    };
    // Near misses of a backup name: no time stamp, the suffixes "-0" and "-101", and another
    // file's name. Their dates are older than those of the real backups, so pruning by age would
    // take them first if it accepted them.
    const std::vector<std::string> strangers = {
        "settings.json.ombry-backup-notes", "settings.json.ombry-backup-20200101-000000-0",
        "settings.json.ombry-backup-20200101-000000-101", "other.json.ombry-backup-20000101-000000"};
    for (const auto& name : strangers) writeFile(folder / name, "keep");
    fs::create_directories(folder / "settings.json.ombry-backup-19990101-000000");

    const auto start = std::chrono::system_clock::now() + std::chrono::hours(24 * 400);
    std::vector<fs::path> made;
    std::string lastBefore;
    // The offset is cycle - cycle / 5 seconds: cycles 4 and 5 both give 4, cycle 6 gives 5, and
    // cycles 9 and 10 both give 8. The sixty applies thus fall in 49 different seconds.
    for (int cycle = 0; cycle < 60; ++cycle) {
        // Every fifth cycle lands in the second of the one before it.
        const auto at = start + std::chrono::seconds(cycle - cycle / 5);
        lastBefore = contentsOf(claude);
        const auto text = HookInstaller::readSettings(claude);
        // Installs and removals alternate so that each apply really changes the file. Two installs
        // in a row would leave the second with nothing to do and no backup to return.
        const auto plan = cycle % 2 == 0 ? HookInstaller::planInstall(Target::claudeCode, text)
                                         : HookInstaller::planRemoval(Target::claudeCode, text);
        const auto backup = HookInstaller::apply(plan, claude, at);
        ASSERT_TRUE(backup) << cycle;
        made.push_back(*backup);
        EXPECT_EQ(contentsOf(*backup), lastBefore);
        EXPECT_EQ(modeOf(*backup), 0600u);
    }
    EXPECT_EQ(made.front().filename(), "settings.json.ombry-backup-" + stamp(start));
    // Cycle 5 shares its second with cycle 4, so its backup takes the next free suffix.
    EXPECT_EQ(made[5].filename(), made[4].filename().string() + "-2");

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("settings.json.ombry-backup-") && entry.is_regular_file() &&
            std::find(strangers.begin(), strangers.end(), name) == strangers.end())
            kept.push_back(entry.path());
    }
    std::sort(kept.begin(), kept.end());
    // The first backup holds the person's original text and is kept besides the newest ones. It
    // takes one of the keptBackupsPerFile places, hence the minus one for the others. Both lists
    // are sorted because the directory gives its entries in no set order.
    std::vector<fs::path> expected = {made.front()};
    expected.insert(expected.end(), made.end() - (HookInstaller::keptBackupsPerFile - 1),
                    made.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(contentsOf(made.front()), original);
    for (const auto& name : strangers) EXPECT_EQ(contentsOf(folder / name), "keep") << name;
    EXPECT_TRUE(fs::is_directory(folder / "settings.json.ombry-backup-19990101-000000"));
}

TEST_F(HookInstallerTest, FilesThatAreNotSettingsAreReportedNeverWritten) {
    writeFile(claude, "{\"unterminated\": ");
    EXPECT_EQ(HookInstaller::status(Target::claudeCode, contentsOf(claude)),
              Status::unreadable("not valid JSON"));
    EXPECT_EQ(failureOf([&] { applied(Target::claudeCode, true); }), Case::invalidJSON);
    EXPECT_EQ(failureOf([&] { applied(Target::claudeCode, false); }), Case::invalidJSON);
    // Valid JSON, but an array at the top has no place for a "hooks" key.
    writeFile(claude, "[1, 2]");
    EXPECT_EQ(failureOf([&] { applied(Target::claudeCode, true); }), Case::invalidJSON);
    // A repeated key is refused: an ordinary parse keeps only one of the two values, and writing
    // the result back would lose the other.
    writeFile(claude, "{\"a\": 1, \"a\": 2}");
    EXPECT_EQ(failureOf([&] { applied(Target::claudeCode, true); }), Case::invalidJSON);

    writeFile(codex, "model = \n[[broken");
    EXPECT_EQ(failureOf([&] { applied(Target::codex, true); }), Case::invalidTOML);
    EXPECT_EQ(contentsOf(codex), "model = \n[[broken");
    // With the addition in front, notify would be defined twice, which TOML does not allow.
    writeFile(codex, "\"notify\" = 1\n");  // a quoted key the line test does not see
    EXPECT_EQ(failureOf([&] { applied(Target::codex, true); }), Case::invalidTOML);

    // One byte over the limit. Spaces are used so that only the size can be the reason.
    writeFile(claude, std::string(HookInstaller::maximumSettingsBytes + 1, ' '));
    EXPECT_EQ(failureOf([&] { HookInstaller::readSettings(claude); }), Case::unsafeFile);
    // The byte 0xFF does not occur in valid UTF-8.
    writeFile(claude, "{\"a\": \"\xFF\"}");
    EXPECT_EQ(failureOf([&] { HookInstaller::readSettings(claude); }), Case::unsafeFile);

    fs::remove(codex);
    // Opening a FIFO for reading normally waits for a writer, so the file's kind has to be noticed
    // without hanging the test.
    ASSERT_EQ(::mkfifo(codex.c_str(), 0600), 0);
    EXPECT_EQ(failureOf([&] { HookInstaller::readSettings(codex); }), Case::unsafeFile);
    // This plan was made for an absent file, yet something now stands at the path. Apply must
    // refuse and must not replace the FIFO.
    const auto plan = HookInstaller::planInstall(Target::codex, std::nullopt);
    EXPECT_EQ(failureOf([&] { HookInstaller::apply(plan, codex, now); }), Case::unsafeFile);
    EXPECT_TRUE(fs::is_fifo(codex));
}

// Runs argv with PATH set, the payload appended; the exit status.
int runWithPath(std::vector<std::string> argv, const std::string& path) {
    const pid_t child = ::fork();
    // The child changes only its own copy of PATH. The shell is started by its full path, so it
    // runs even when PATH leads to an empty folder, and _exit skips the parent's cleanup code if
    // the exec fails.
    if (child == 0) {
        ::setenv("PATH", path.c_str(), 1);
        std::vector<char*> pointers;
        for (auto& each : argv) pointers.push_back(each.data());
        // execv needs a null pointer after the last argument. The other pointers refer to the
        // strings in argv, which must stay unchanged until the call.
        pointers.push_back(nullptr);
        ::execv("/bin/sh", pointers.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A shell ended by a signal has no exit status and gives -1, which the callers' check for 0
    // rejects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HookInstallerTest, InstalledCodexNotifyRunsOmbryWithThePayload) {
    applied(Target::codex, true);
    const auto parsed = toml::parse(contentsOf(codex));
    // The arguments come from the parsed file and not from the installer's constant, so the TOML
    // quoting is tested along with the shell command.
    std::vector<std::string> argv;
    for (const auto& item : *parsed["notify"].as_array())
        argv.push_back(*item.value<std::string>());
    ASSERT_EQ(argv.size(), 4u);
    ASSERT_EQ(argv[0], "sh");
    // Both kinds of quotes and a "$HOME" in one argument: it must reach the program as it stands,
    // neither split nor expanded by the shell.
    const std::string payload =
        R"({"type":"agent-turn-complete","last-assistant-message":"it's \"done\" $HOME"})";
    argv.push_back(payload);

    const auto bin = home.path / "bin";
    const auto received = home.path / "received";
    // Prints each argument on a line of its own, so a payload split in two would show up as an
    // extra line.
    Testing::writeScript(bin / "ombry", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                            received.string() + "'\n");
    EXPECT_EQ(runWithPath(argv, bin.string() + ":/usr/bin:/bin"), 0);
    EXPECT_EQ(contentsOf(received), "hook\ncodex\n" + payload + "\n");

    // With no ombry on the PATH the command must still end with 0, so that a missing program is
    // not reported as a failed hook.
    const auto empty = home.path / "empty";
    fs::create_directories(empty);
    EXPECT_EQ(runWithPath(argv, empty.string()), 0);
}

TEST_F(HookInstallerTest, InstalledClaudeCommandRunsOmbryOrNothing) {
    const auto bin = home.path / "bin";
    const auto received = home.path / "received";
    Testing::writeScript(bin / "ombry", "echo \"$@\" > '" + received.string() + "'\n");
    // Here the installed text is one shell command line, so it runs through "sh -c". The script's
    // echo joins its arguments with a space, hence the single line "hook claude".
    const std::vector<std::string> argv = {"sh", "-c", std::string(HookInstaller::claudeCommand)};
    EXPECT_EQ(runWithPath(argv, bin.string() + ":/usr/bin:/bin"), 0);
    EXPECT_EQ(contentsOf(received), "hook claude\n");
    const auto empty = home.path / "empty";
    fs::create_directories(empty);
    EXPECT_EQ(runWithPath(argv, empty.string()), 0);
}

TEST(HookInstallerDiff, ShortestScriptRemovedThenInserted) {
    // Unchanged lines are left out and the script has no feed at its end. For "x, y" to "y, x" two
    // scripts are equally short, moving x or moving y; the expected one removes x first and
    // inserts it again after y.
    const struct {
        const char* before;
        const char* after;
        const char* diff;
    } cases[] = {
        {"a\nb\nc", "a\nb\nc", ""},
        {"a\nb\nc", "a\nx\nc", "- b\n+ x"},
        {"", "one\n", "+ one"},
        {"a\nb\nc\nd", "b\nc\nd\ne", "- a\n+ e"},
        {"x\ny\n", "y\nx\n", "- x\n+ x"},
        {"keep\nold1\nold2\nkeep2", "keep\nnew\nkeep2", "- old1\n- old2\n+ new"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(HookInstaller::diff(each.before, each.after), each.diff) << each.before;
}

TEST(HookInstallerDiff, LargeDifferencesStayBounded) {
    // The two texts share no line, the worst case: all 5000 lines go and 5000 come, and a full
    // comparison table would have 25 million cells. Only the first removal and the last insertion
    // are checked.
    std::string before, after;
    for (int i = 0; i < 5000; ++i) {
        before += "b" + std::to_string(i) + "\n";
        after += "a" + std::to_string(i) + "\n";
    }
    const auto script = HookInstaller::diff(before, after);
    EXPECT_EQ(script.substr(0, 5), "- b0\n");
    EXPECT_NE(script.find("+ a4999"), std::string::npos);
}

}  // namespace
}  // namespace OmbryLibrary
