// `ombry hooks`, the program, on real settings files in a home folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "OmbryLibrary/agent/AuditLog.h"
#include "OmbryLibrary/agent/HookInstaller.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "cli/tests/support/ToolRun.h"

namespace OmbryCLI {
namespace {

namespace fs = std::filesystem;
using OmbryLibrary::AuditLog;
using OmbryLibrary::HookInstaller;
using Testing::runTool;
using Testing::ToolRun;

// A throwaway home: both HOME and XDG_DATA_HOME point into the temporary folder, so the program
// works on settings and an audit log that belong to one test.
struct Home {
    OmbryLibrary::Testing::TemporaryFolder folder{"ombry-hooks"};
    fs::path claude() const { return folder.path / ".claude" / "settings.json"; }
    fs::path codex() const { return folder.path / ".codex" / "config.toml"; }
    ToolRun::Environment environment() const {
        return {{"HOME", folder.path.string()}, {"XDG_DATA_HOME", (folder.path / "data").string()}};
    }
    // Takes the arguments by value because it puts the program and its "hooks" subcommand in front
    // of them. The input is empty by default, which suits runs with --yes.
    Testing::ToolResult hooks(std::vector<std::string> arguments, const std::string& input = {}) const {
        arguments.insert(arguments.begin(), {OMBRY_CLI_PROGRAM, "hooks"});
        return runTool(arguments, environment(), input);
    }
    // Opens the log where the program puts it under XDG_DATA_HOME. Records come newest first, as
    // the install and removal test relies on.
    std::vector<AuditLog::Record> audit() const {
        AuditLog log(folder.path / "data" / "ombry" / "Audit" / "agents.jsonl", AuditLog::sharedMaximumBytes);
        return log.recent(10);
    }
};

// Reads byte for byte, whitespace included; a file that does not exist reads as an empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before the program is started or goes on.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Masks off the file type and keeps the permission bits: 0100644 becomes 0644.
mode_t mode(const fs::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mode & 07777;
}

// The steps build on one another: plan, install, install again, remove, all on the same file. The
// audit and backup counts at the end therefore also check that the steps in between left nothing
// behind.
TEST(HooksCommandTest, InstallThenRemoveClaudeCodeWithBackupsAndAudit) {
    Home home;
    // The person's own Stop hook has to survive both the install and the removal.
    const std::string original =
        R"({"model": "x", "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "say done"}]}]}})";
    write(home.claude(), original);
    // Set explicitly so that the starting mode does not depend on the umask; the install must keep
    // it.
    fs::permissions(home.claude(), fs::perms(0644));
    const auto plan = home.hooks({"plan", "claude"});
    EXPECT_EQ(plan.status, 0) << plan.errors;
    EXPECT_NE(plan.output.find("Claude Code (" + home.claude().string() + "): not installed"), std::string::npos);
    EXPECT_NE(plan.output.find("+ "), std::string::npos);
    // A plan only shows the change: the file must still read as not installed afterwards.
    EXPECT_EQ(HookInstaller::status(HookInstaller::Target::claudeCode, contents(home.claude())),
              HookInstaller::Status::notInstalled());

    const auto install = home.hooks({"install", "claude", "--yes"});
    EXPECT_EQ(install.status, 0) << install.errors;
    EXPECT_EQ(install.errors, "");
    const auto settings = nlohmann::json::parse(contents(home.claude()));
    EXPECT_EQ(settings["model"], "x");
    EXPECT_EQ(settings["hooks"]["Stop"].size(), 2u);  // the user's group stays first
    EXPECT_EQ(settings["hooks"]["PermissionRequest"][0]["hooks"][0]["timeout"], 120);
    EXPECT_EQ(HookInstaller::status(HookInstaller::Target::claudeCode, contents(home.claude())),
              HookInstaller::Status::installed());
    EXPECT_EQ(mode(home.claude()), 0644u);
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(home.claude().parent_path()))
        if (entry.path().filename().string().starts_with("settings.json.ombry-backup-")) backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    // The backup is private to its owner even though the settings file itself is 0644.
    EXPECT_EQ(mode(backups[0]), 0600u);
    EXPECT_NE(install.output.find("kept as " + backups[0].string()), std::string::npos);

    // Installing twice must be harmless: the run succeeds, reports no change and adds neither a
    // backup nor an audit record.
    const auto again = home.hooks({"install", "claude", "--yes"});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.output.find(": installed\nNo change.\n"), std::string::npos) << again.output;

    const auto remove = home.hooks({"remove", "claude", "--yes"});
    EXPECT_EQ(remove.status, 0) << remove.errors;
    const auto removed = nlohmann::json::parse(contents(home.claude()));
    // Compared as parsed JSON, so formatting may differ, but keys the install added, such as
    // PermissionRequest, must be gone entirely.
    EXPECT_EQ(removed["hooks"], nlohmann::json::parse(R"({"Stop": [{"hooks": [{"type": "command", "command": "say done"}]}]})"));
    const auto audit = home.audit();
    // Only the real install and the removal are recorded, not the plan or the repeated install.
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0].kind, AuditLog::Record::Kind::hookRemoved);
    EXPECT_EQ(audit[1].kind, AuditLog::Record::Kind::hookInstalled);
    EXPECT_EQ(audit[1].tool, "claudeCode");

    // Install and removal, within one second or not, keep two backups: the first is still the
    // person's original, byte for byte.
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(home.claude().parent_path()))
        if (entry.path().filename().string().starts_with("settings.json.ombry-backup-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 2u);
    // A directory is listed in no particular order, so either entry may be the original; the next
    // check pins it to the backup made first.
    EXPECT_TRUE(contents(kept[0]) == original || contents(kept[1]) == original);
    EXPECT_EQ(contents(backups[0]), original);
}

// No settings exist at the start, so this also covers creating them: the file must be 0600 and its
// folder 0700.
TEST(HooksCommandTest, CodexIsInstalledAtTheTopAndRemovedAgain) {
    Home home;
    EXPECT_EQ(home.hooks({"install", "codex", "--yes"}).status, 0);
    EXPECT_EQ(contents(home.codex()), HookInstaller::codexAddition());
    EXPECT_EQ(mode(home.codex()), 0600u);
    EXPECT_EQ(mode(home.codex().parent_path()), 0700u);
    // Adds a setting of the person's own after the installed text; the removal must take out
    // exactly the addition and leave that line.
    write(home.codex(), HookInstaller::codexAddition() + "model = \"o\"\n");
    EXPECT_EQ(home.hooks({"remove", "codex", "--yes"}).status, 0);
    EXPECT_EQ(contents(home.codex()), "model = \"o\"\n");
}

// Every refusal: one sentence on standard error, status 1, the file as it was.
TEST(HooksCommandTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        // A pointer to a member function, because each case gets a fresh Home and its path is
        // known only then.
        fs::path (Home::*file)() const;
        std::string text;
        std::vector<std::string> arguments;
        std::string input;
        std::string error;
    };
    // In the last two cases "n" and the end of the input both count as declining: status 1, but no
    // error text.
    const std::vector<Case> cases = {
        {"not JSON", &Home::claude, "{not json", {"install", "claude", "--yes"}, "",
         "ombry hooks: Claude Code: The settings file is not valid JSON; Ombry will not touch it.\n"},
        {"a foreign notify program", &Home::codex, "notify = [\"my-notifier\"]\n", {"install", "codex", "--yes"}, "",
         "ombry hooks: Codex: Codex already runs its own notify program: notify = [\"my-notifier\"]\n"},
        {"the review declined", &Home::claude, "{}\n", {"install", "claude"}, "n\n", ""},
        {"no answer to the review", &Home::claude, "{}\n", {"install", "claude"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const fs::path file = (home.*c.file)();
        write(file, c.text);
        const auto result = home.hooks(c.arguments, c.input);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, c.error);
        EXPECT_EQ(contents(file), c.text);
        // A single entry in the folder means that neither a backup nor a temporary file was left
        // next to the settings.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
        EXPECT_TRUE(home.audit().empty());
    }
}

// The file changes while the difference is on the screen: the confirmation writes nothing.
TEST(HooksCommandTest, AFileChangedSinceTheReviewIsRefused) {
    Home home;
    write(home.claude(), "{}\n");
    // Runs without --yes so that the program stops at its question. Waiting for the prompt
    // guarantees that the edit below falls between the review and the answer.
    ToolRun run({OMBRY_CLI_PROGRAM, "hooks", "install", "claude"}, home.environment());
    ASSERT_TRUE(run.readUntil("? [y/N] ")) << run.output << run.errors;
    EXPECT_NE(run.output.find("+ "), std::string::npos);
    write(home.claude(), "{\"edited\": true}\n");
    run.write("y\n");
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(run.errors,
              "ombry hooks: Claude Code: The file changed after you reviewed the change. Review it again.\n");
    // The edit made meanwhile must survive, and nothing may be audited.
    EXPECT_EQ(contents(home.claude()), "{\"edited\": true}\n");
    EXPECT_TRUE(home.audit().empty());
}

// With no target named, the program asks about each one in turn, Claude Code before Codex, and
// both "y" and "yes" confirm. Each answer is sent only after its own prompt has appeared.
TEST(HooksCommandTest, AnsweringYesWritesTheReviewedChange) {
    Home home;
    ToolRun run({OMBRY_CLI_PROGRAM, "hooks", "install"}, home.environment());
    ASSERT_TRUE(run.readUntil("settings.json? [y/N] "));
    run.write("y\n");
    ASSERT_TRUE(run.readUntil("config.toml? [y/N] "));
    run.write("yes\n");
    EXPECT_EQ(run.finish(), 0) << run.errors;
    EXPECT_EQ(HookInstaller::status(HookInstaller::Target::claudeCode, contents(home.claude())),
              HookInstaller::Status::installed());
    EXPECT_EQ(contents(home.codex()), HookInstaller::codexAddition());
}

}  // namespace
}  // namespace OmbryCLI
