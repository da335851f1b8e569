/*
 * Checks how an executable, an environment, a switch and an optional reporting identifier become a
 * LaunchPlan, and which script folder that plan relies on. Plans are mostly compared as whole
 * values, so a variable too many fails just like a wrong one. The script folder is usually passed
 * in as a fixed path; one test looks up the scripts that the build has copied. Separate tables
 * cover shell names, their raw values and the paths taken from working-directory reports.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TermShell/integration/ShellIntegration.h"

namespace TermShell::ShellIntegration {
namespace {

const std::filesystem::path dir = "/opt/ombry/shell-integration";
const std::string id = "0123456789abcdef0123456789abcdef";

// Supplies the fixed folder and the usual defaults, so a test spells out just what it varies.
// Tests about a missing folder or the default lookup call launchPlan directly.
LaunchPlan plan(const std::string& executable, const Environment& given, bool enabled = true,
                const std::optional<std::string>& reportingID = std::nullopt) {
    return launchPlan(executable, given, enabled, reportingID, dir);
}

TEST(ShellIntegrationTest, RecognisesShellsByTheirExactLastComponent) {
    // The text after the last slash must match in full and in case, so "-zsh", "zsh5" and "Zsh"
    // are all other. Nushell is known by its program name nu, not by "nushell".
    const std::pair<const char*, Shell> cases[] = {
        {"/bin/zsh", Shell::zsh},
        {"/opt/homebrew/bin/zsh", Shell::zsh},
        {"zsh", Shell::zsh},
        {"/bin/bash", Shell::bash},
        {"/usr/bin/fish", Shell::fish},
        {"/usr/local/bin/nu", Shell::nushell},
        {"/bin/tcsh", Shell::other},
        {"-zsh", Shell::other},
        {"/bin/zsh5", Shell::other},
        {"/bin/Zsh", Shell::other},
        {"/usr/bin/nushell", Shell::other},
        {"", Shell::other},
    };
    for (const auto& [executable, expected] : cases) {
        EXPECT_EQ(shell(executable), expected) << executable;
    }
}

TEST(ShellIntegrationTest, RawValuesRoundTripAndNothingElseParses) {
    for (const Shell s : {Shell::zsh, Shell::bash, Shell::fish, Shell::nushell, Shell::other}) {
        EXPECT_EQ(shellFromRawValue(rawValue(s)), s);
    }
    // Here it is the other way round from the executable: the raw value is "nushell", and "nu"
    // does not parse.
    EXPECT_EQ(rawValue(Shell::nushell), "nushell");
    EXPECT_EQ(shellFromRawValue("nu"), std::nullopt);
    EXPECT_EQ(shellFromRawValue("ZSH"), std::nullopt);
}

// The environment table: each shell's plan is exactly the given environment with its changes.
TEST(ShellIntegrationTest, PlansCarryExactlyTheEnvironmentOfEachShell) {
    // Filled with leftovers of an outer session, to show which of them each plan drops, replaces
    // or passes on.
    const Environment given = {
        {"PATH", "/usr/bin"},
        {"OMBRY_BUFFER_REPORT_ID", "ffffffffffffffffffffffffffffffff"},
        {"OMBRY_BUFFER_EDIT_SOCKET", "/tmp/x/s"},
        {"OMBRY_SHELL_INTEGRATION", "1"},
        {"OMBRY_ORIG_ZDOTDIR", "/stale"},
        {"XDG_DATA_DIRS", "/a:/b"},
    };
    // Common to the five plans made with the switch on, even tcsh's, which is not integrated: the
    // outer session's identifier and socket go and the script folder is added.
    Environment base = given;
    base.erase("OMBRY_BUFFER_REPORT_ID");
    base.erase("OMBRY_BUFFER_EDIT_SOCKET");
    base["OMBRY_SHELL_INTEGRATION_DIR"] = dir.string();

    Environment zsh = base;
    // The given environment has no ZDOTDIR, so the stale copy would name a folder nobody asked
    // for. The plans for the other shells leave it alone.
    zsh.erase("OMBRY_ORIG_ZDOTDIR");
    zsh["ZDOTDIR"] = dir.string() + "/zsh";
    zsh["OMBRY_BUFFER_REPORT_ID"] = id;
    EXPECT_EQ(plan("/bin/zsh", given, true, id),
              (LaunchPlan{"/bin/zsh", {"-zsh"}, zsh, Shell::zsh, true}));

    // Bash reads --rcfile only as an interactive shell that is not a login shell, so its first
    // argument has no leading dash, unlike those of zsh and fish.
    Environment bash = base;
    bash["OMBRY_BASH_LOGIN"] = "1";
    EXPECT_EQ(plan("/usr/bin/bash", given, true, id),
              (LaunchPlan{"/usr/bin/bash",
                          {"bash", "--rcfile", dir.string() + "/bash/ombry.bash", "-i"},
                          bash,
                          Shell::bash,
                          true}));

    Environment fish = base;
    // The script folder goes in front and the given list is kept behind it. Nushell's plan is
    // expected to have this same environment.
    fish["XDG_DATA_DIRS"] = dir.string() + ":/a:/b";
    EXPECT_EQ(plan("/usr/bin/fish", given, true, id),
              (LaunchPlan{"/usr/bin/fish", {"-fish"}, fish, Shell::fish, true}));
    EXPECT_EQ(plan("/usr/local/bin/nu", given, true, id),
              (LaunchPlan{"/usr/local/bin/nu", {"nu", "--login"}, fish, Shell::nushell, true}));

    EXPECT_EQ(plan("/bin/tcsh", given, true, id),
              (LaunchPlan{"/bin/tcsh", {"-tcsh"}, base, Shell::other, false}));

    // With the switch off nothing is added and even the stale ZDOTDIR copy stays, but the outer
    // session's identifier and socket are still removed.
    Environment off = given;
    off.erase("OMBRY_BUFFER_REPORT_ID");
    off.erase("OMBRY_BUFFER_EDIT_SOCKET");
    EXPECT_EQ(plan("/bin/zsh", given, false, id),
              (LaunchPlan{"/bin/zsh", {"-zsh"}, off, Shell::zsh, false}));
}

TEST(ShellIntegrationTest, TheSwitchVariableTurnsIntegrationOffOnlyForExactlyZero) {
    for (const char* executable :
         {"/bin/zsh", "/bin/bash", "/usr/bin/fish", "/usr/bin/nu", "/bin/sh"}) {
        const auto off = plan(executable, {{"OMBRY_SHELL_INTEGRATION", "0"}});
        EXPECT_FALSE(off.integrated) << executable;
        EXPECT_EQ(off.environment, (Environment{{"OMBRY_SHELL_INTEGRATION", "0"}}));
        // Only the program's name is left, so bash goes without its --rcfile and nu without
        // --login.
        EXPECT_EQ(off.arguments.size(), 1u);
    }
    // The value is compared as text, not as a number, so "00" and the empty string leave
    // integration on.
    for (const char* value : {"", "00", "no", "1"}) {
        const auto on = plan("/bin/zsh", {{"OMBRY_SHELL_INTEGRATION", value}});
        EXPECT_TRUE(on.integrated) << value;
        EXPECT_EQ(on.environment.at("OMBRY_SHELL_INTEGRATION"), value);
    }
}

TEST(ShellIntegrationTest, ZshKeepsTheUsersZdotdirAside) {
    // zsh reads its startup files from ZDOTDIR, which has to point at the integration's own, so
    // the user's folder is handed on under the second name.
    const auto with = plan("zsh", {{"ZDOTDIR", "/home/u/.config/zsh"}});
    EXPECT_EQ(with.environment.at("OMBRY_ORIG_ZDOTDIR"), "/home/u/.config/zsh");
    EXPECT_EQ(with.environment.at("ZDOTDIR"), dir.string() + "/zsh");
    EXPECT_EQ(with.arguments, std::vector<std::string>{"-zsh"});
    const auto without = plan("zsh", {{"OMBRY_ORIG_ZDOTDIR", "/stale"}});
    EXPECT_FALSE(without.environment.contains("OMBRY_ORIG_ZDOTDIR"));
}

TEST(ShellIntegrationTest, OnlyAValidReportingIdentifierIsExportedAndOnlyToZsh) {
    // One digit short, one too many, uppercase digits, and the right length without hex digits. A
    // bad identifier is left out without turning integration off.
    for (const std::string& bad : std::vector<std::string>{
             id.substr(1), id + "0", "0123456789ABCDEF0123456789abcdef", std::string(32, 'g')}) {
        const auto zsh = plan("/bin/zsh", {}, true, bad);
        EXPECT_TRUE(zsh.integrated);
        EXPECT_FALSE(zsh.environment.contains("OMBRY_BUFFER_REPORT_ID")) << bad;
    }
    EXPECT_EQ(plan("/bin/zsh", {}, true, id).environment.at("OMBRY_BUFFER_REPORT_ID"), id);
    EXPECT_FALSE(plan("/bin/bash", {}, true, id).environment.contains("OMBRY_BUFFER_REPORT_ID"));
}

TEST(ShellIntegrationTest, FishPutsTheScriptsFirstInTheDataFolders) {
    // An unset variable stands for these two system folders by the XDG convention; setting it
    // without them would hide them from the shell.
    EXPECT_EQ(plan("fish", {}).environment.at("XDG_DATA_DIRS"),
              dir.string() + ":/usr/local/share:/usr/share");
    // Set but empty is not the same as unset: no default is filled in and just the separator
    // follows.
    EXPECT_EQ(plan("fish", {{"XDG_DATA_DIRS", ""}}).environment.at("XDG_DATA_DIRS"),
              dir.string() + ":");
}

TEST(ShellIntegrationTest, WithoutTheScriptFolderEveryPlanIsNotIntegrated) {
    const Environment given = {{"OMBRY_BUFFER_EDIT_SOCKET", "/x"}, {"HOME", "/h"}};
    // The switch is on and the identifier valid, yet without a folder neither matters: no
    // identifier is exported, and the old socket is still removed.
    const auto plain = launchPlan("/bin/zsh", given, true, id, std::nullopt);
    EXPECT_EQ(plain, (LaunchPlan{"/bin/zsh", {"-zsh"}, {{"HOME", "/h"}}, Shell::zsh, false}));
}

TEST(ShellIntegrationTest, TheScriptsAreFoundBesideTheProgramAndMissingOnesAreNoFolder) {
    // The build copies the scripts to share/ombry in the build tree, beside this test's folder.
    ASSERT_TRUE(resourceDirectory().has_value());
    EXPECT_EQ(*resourceDirectory(), std::filesystem::canonical(OMBRY_SHELL_INTEGRATION_BUILD));
    EXPECT_TRUE(std::filesystem::exists(*resourceDirectory() / "bash/ombry.bash"));
    // Without a folder argument launchPlan finds the scripts by itself.
    EXPECT_TRUE(launchPlan("/bin/bash", {}, true, std::nullopt).integrated);

    const auto empty = std::filesystem::temp_directory_path() / "ombry-no-scripts-test";
    std::filesystem::create_directories(empty / "shaders");
    EXPECT_EQ(resourceDirectory(empty), std::nullopt);              // data folder without scripts
    EXPECT_EQ(resourceDirectory(empty / "missing"), std::nullopt);  // no data folder at all
    std::filesystem::remove_all(empty);
}

TEST(ShellIntegrationTest, WorkingDirectoryReports) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file://host/Users/me/My%20Files", "/Users/me/My Files"},
        {"file:///tmp", "/tmp"},
        {"kitty-shell-cwd://any.host/srv/data", "/srv/data"},
        {"file://host", std::nullopt},
        {"file://", std::nullopt},
        {"/plain/path%20kept", "/plain/path%20kept"},
        {"relative/path", std::nullopt},
        {"https://example.com/tmp", std::nullopt},
        {"FILE:///tmp", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [report, expected] : cases) {
        EXPECT_EQ(workingDirectory(report), expected) << report;
    }
}

}  // namespace
}  // namespace TermShell::ShellIntegration
