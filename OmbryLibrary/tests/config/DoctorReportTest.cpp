/*
 * Runs DoctorReport::collect against controlled environments, configuration files, keychain
 * resolutions and install folders, and compares the status and detail of the named checks. The
 * inputs are passed in as arguments, so a test describes a machine without changing the real one,
 * and a temporary folder holds the files it needs. InstallTree builds the daemon layouts that the
 * session daemon check must tell apart. Beyond the results, the tests require that environment
 * values marked as secret and the keychain access group do not appear in the JSON form of the
 * report.
 */
#include "OmbryLibrary/config/DoctorReport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::DoctorReport;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
namespace Policy = VarekSecurity::KeychainGroupPolicy;
namespace fs = std::filesystem;

namespace {

// The result refers into report.checks and lives only as long as the report. Callers that pass a
// temporary report copy the check or use its field within the same expression.
const DoctorReport::Check& checkNamed(const DoctorReport& report, const std::string& name) {
    for (const auto& check : report.checks)
        if (check.name == name) return check;
    // A missing name ends the test with a clear message, as there is no check to refer to.
    throw std::runtime_error("no check " + name);
}

// An install tree: bin/ombry and, when asked, the daemon beside it or in libexec.
struct InstallTree {
    // The last two are near misses: link has a proper executable behind a symbolic link, and
    // notExecutable has the right file with the wrong mode.
    enum class Daemon { none, beside, libexec, link, notExecutable };
    explicit InstallTree(Daemon daemon) {
        // Both folders exist in each layout, so a tree without a daemon differs from an install
        // folder that cannot be read.
        fs::create_directories(root.path / "bin");
        fs::create_directories(root.path / "libexec" / "ombry");
        const auto beside = root.path / "bin" / DoctorReport::daemonProgram;
        const auto inLibexec = root.path / "libexec" / "ombry" / DoctorReport::daemonProgram;
        const auto target = root.path / "elsewhere";
        switch (daemon) {
            case Daemon::none: break;
            // The comma joins writing and chmod into one statement of the case. The mode is set
            // explicitly, so it does not depend on how writeFile creates the file or on the umask.
            case Daemon::beside: writeFile(beside, "#!/bin/sh\n"), ::chmod(beside.c_str(), 0755); break;
            case Daemon::libexec: writeFile(inLibexec, "#!/bin/sh\n"), ::chmod(inLibexec.c_str(), 0755); break;
            case Daemon::link:
                // The target is itself a regular file with mode 0755, so a refusal of this tree
                // can only come from the link.
                writeFile(target, "#!/bin/sh\n"), ::chmod(target.c_str(), 0755);
                fs::create_symlink(target, beside);
                break;
            case Daemon::notExecutable: writeFile(beside, "#!/bin/sh\n"), ::chmod(beside.c_str(), 0644); break;
        }
    }
    // The version is a JSON value rather than an int, so that rows can pass null, a float, a
    // boolean or a text as the declared protocol.
    DoctorReport::Installation installation(nlohmann::json version = 1) const {
        return {root.path / "bin", std::move(version)};
    }
    TemporaryFolder root;
};

// Environment and access group belong together here, which is the combination the daemon check
// accepts.
const Policy::Resolution production =
    Policy::Keychain{Policy::Environment::production, Policy::expectedAccessGroup(Policy::Environment::production)};

}  // namespace

TEST(DoctorReportTest, EmptyEnvironmentAndNoInstallation) {
    TemporaryFolder folder;
    // The configuration path names a file that was never created. That counts as valid, so the
    // configuration check passes below. The two nullopt arguments mean that no keychain and no
    // installation were given, which yields NOT RUN rather than a warning.
    const auto report = DoctorReport::collect({}, folder.path / "ombry.toml", std::nullopt, std::nullopt);
    std::vector<std::string> names, statuses;
    for (const auto& check : report.checks) {
        names.push_back(check.name);
        statuses.push_back(check.status);
    }
    // The order of the checks is part of the contract, since the whole list is compared.
    EXPECT_EQ(names, (std::vector<std::string>{"ssh", "locale", "terminal", "terminfo", "editor_environment",
                                               "configuration", "keychain", "session_daemon", "secure_input"}));
    // The result for ssh depends on the machine, so the expected value is worked out the same way.
    // The terminfo status is taken from the report itself for that reason; SystemPaths covers it
    // with known paths.
    const std::string ssh = fs::exists("/usr/bin/ssh") ? "PASS" : "WARN";
    EXPECT_EQ(statuses, (std::vector<std::string>{ssh, "WARN", "WARN", checkNamed(report, "terminfo").status, "WARN",
                                                  "PASS", "NOT RUN", "NOT RUN", "NOT RUN"}));
    EXPECT_EQ(checkNamed(report, "configuration").detail, "Registered settings validate. Unknown settings are retained.");

    // The JSON form keeps its key order and reads back.
    const auto json = report.json();
    // Plain nlohmann::json objects sort their keys, which would put checks before version. The
    // prefix therefore fails if the report is written through such an object.
    EXPECT_TRUE(json.starts_with("{\"version\":1,\"checks\":[{\"name\":\"ssh\",\"status\":\"")) << json;
    EXPECT_EQ(DoctorReport::fromJSON(json), report);
    // An entry without its detail is rejected rather than filled with an empty one.
    EXPECT_THROW(DoctorReport::fromJSON("{\"version\":1,\"checks\":[{\"name\":\"ssh\",\"status\":\"PASS\"}]}"),
                 nlohmann::json::exception);
}

TEST(DoctorReportTest, SystemPaths) {
    TemporaryFolder folder;
    // Replaces the system locations with paths in the empty folder: one for ssh and a list of
    // places for the terminfo entry. Neither file exists at first, so both checks warn on any
    // machine.
    OmbryLibrary::DoctorSystemPaths missing{folder.path / "ssh", {folder.path / "xterm-256color"}};
    auto report = DoctorReport::collect({}, folder.path / "ombry.toml", std::nullopt, std::nullopt, missing);
    EXPECT_EQ(checkNamed(report, "ssh").status, "WARN");
    EXPECT_EQ(checkNamed(report, "terminfo").status, "WARN");
    // Creating the file is the only change before the next report. Its single letter is no
    // compiled terminfo entry, so the check goes by the file being there, not by its content.
    writeFile(folder.path / "xterm-256color", "x");
    report = DoctorReport::collect({}, folder.path / "ombry.toml", std::nullopt, std::nullopt, missing);
    EXPECT_EQ(checkNamed(report, "terminfo").status, "PASS");
    ASSERT_TRUE(fs::exists("/usr/bin/ssh"));
    // Without the last argument the real system locations apply, which is why the test first
    // insists on /usr/bin/ssh.
    report = DoctorReport::collect({}, folder.path / "ombry.toml", std::nullopt, std::nullopt);
    EXPECT_EQ(checkNamed(report, "ssh").status, "PASS");
}

TEST(DoctorReportTest, EnvironmentChecks) {
    TemporaryFolder folder;
    struct Row {
        std::map<std::string, std::string> environment;
        const char* check;
        const char* status;
    };
    // TERM has to match in full: a known name with a suffix gets a warning. The editor check needs
    // both the socket and the token, and the socket alone is not enough.
    const Row rows[] = {
        {{{"LC_ALL", "C"}}, "locale", "PASS"},
        {{{"LANG", ""}}, "locale", "PASS"},
        {{{"LC_CTYPE", "secret-locale"}}, "locale", "WARN"},
        {{{"TERM", "xterm-256color"}}, "terminal", "PASS"},
        {{{"TERM", "xterm-256color-secret"}}, "terminal", "WARN"},
        {{{"OMBRY_SOCKET", "/run/secret-socket"}, {"OMBRY_TOKEN", "secret-token-value"}}, "editor_environment", "PASS"},
        {{{"OMBRY_SOCKET", "/run/secret-socket"}}, "editor_environment", "WARN"},
    };
    for (const auto& row : rows) {
        const auto report = DoctorReport::collect(row.environment, folder.path / "none.toml", std::nullopt, std::nullopt);
        EXPECT_EQ(checkNamed(report, row.check).status, row.status) << row.check;
        for (const auto& [name, value] : row.environment) {
            // The word secret marks values that must not leak. Ordinary values such as C or
            // xterm-256color are skipped, as they may well occur in the report's own wording.
            if (value.find("secret") == std::string::npos) continue;
            // Searches the complete JSON, so a value leaking through a different check is found as
            // well.
            EXPECT_EQ(report.json().find(value), std::string::npos) << "the value of " << name << " is reported";
        }
    }
}

TEST(DoctorReportTest, ConfigurationCheck) {
    TemporaryFolder folder;
    const auto file = folder.path / "ombry.toml";
    // The detail is a fixed sentence that repeats nothing from the file. A syntax fault and a
    // value out of range share one sentence, while a newer schema and an oversized file have their
    // own. The last text has 131073 bytes, one more than 128 * 1024, and is a single comment, so
    // only its size can fail.
    const std::pair<std::string, std::string> rows[] = {
        {"schema_version = 2\n", "The configuration requires a newer Ombry version."},
        {"x = = 1\n", "The configuration could not be read or validated. Open Ombry Settings for details."},
        {"font.size = 99.0\n", "The configuration could not be read or validated. Open Ombry Settings for details."},
        {std::string(131073, '#'), "The configuration exceeds its size limit."},
    };
    for (const auto& [text, detail] : rows) {
        writeFile(file, text);
        // Copied by value, because the report is a temporary that ends with this statement.
        const auto check = checkNamed(DoctorReport::collect({}, file, std::nullopt, std::nullopt), "configuration");
        EXPECT_EQ(check.status, "WARN");
        EXPECT_EQ(check.detail, detail);
    }
}

TEST(DoctorReportTest, KeychainAndSessionDaemon) {
    TemporaryFolder folder;
    const auto file = folder.path / "ombry.toml";
    using Daemon = InstallTree::Daemon;
    // The trees outlive the rows, which hold paths into their folders.
    const InstallTree beside(Daemon::beside), libexec(Daemon::libexec), none(Daemon::none), link(Daemon::link),
        plain(Daemon::notExecutable);
    const Policy::Resolution memoryOnly = Policy::MemoryOnlyReason{Policy::MemoryOnlyCase::unconfigured, std::nullopt};
    // A well-formed keychain whose group belongs to the other environment. It must be treated like
    // having no keychain at all, so the check has to compare the group and not just find one.
    const Policy::Resolution wrongGroup =
        Policy::Keychain{Policy::Environment::development, Policy::expectedAccessGroup(Policy::Environment::production)};
    struct Row {
        const char* name;
        std::optional<Policy::Resolution> keychain;
        std::optional<DoctorReport::Installation> installation;
        const char* status;
        // Null means that only the status is compared. The passing rows use it because their
        // detail contains a temporary path, which is checked after the loop.
        const char* detail;
    };
    const char* helperWithoutGroup =
        "The protocol-1 session daemon is present. Persistent terminals keep their reattachment tickets in the "
        "build's Secret Service collection, which this build is not given.";
    const char* missing = "The session daemon ombry-sessiond is missing beside the tool and in libexec/ombry, or is "
                          "not a regular executable.";
    // The protocol must be the JSON integer 1. In nlohmann::json 1.0 compares equal to 1, so the
    // type has to be looked at as well as the value. Null is told apart from a wrong version and
    // has its own sentence. The "gone" folder does not exist, which is reported differently from a
    // folder without a daemon.
    const Row rows[] = {
        {"beside", production, beside.installation(), "PASS", nullptr},
        {"libexec", production, libexec.installation(), "PASS", nullptr},
        {"no folder", production, DoctorReport::Installation{folder.path / "gone", 1}, "WARN",
         "Could not read the folder of the ombry tool."},
        {"no version", production, beside.installation(nullptr), "WARN",
         "This build declares no session daemon protocol."},
        {"float version", production, beside.installation(1.0), "WARN",
         "This build declares an unsupported session daemon protocol."},
        {"boolean version", production, beside.installation(true), "WARN",
         "This build declares an unsupported session daemon protocol."},
        {"version 2", production, beside.installation(2), "WARN",
         "This build declares an unsupported session daemon protocol."},
        {"text version", production, beside.installation("1"), "WARN",
         "This build declares an unsupported session daemon protocol."},
        {"missing", production, none.installation(), "WARN", missing},
        {"link", production, link.installation(), "WARN", missing},
        {"not executable", production, plain.installation(), "WARN", nullptr},
        {"memory-only", memoryOnly, beside.installation(), "WARN", helperWithoutGroup},
        {"no keychain", std::nullopt, beside.installation(), "WARN", helperWithoutGroup},
        {"development with the production group", wrongGroup, beside.installation(), "WARN", helperWithoutGroup},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto report = DoctorReport::collect({}, file, row.keychain, row.installation);
        const auto& check = checkNamed(report, "session_daemon");
        EXPECT_EQ(check.status, row.status);
        if (row.detail) {
            EXPECT_EQ(check.detail, row.detail);
        }
        // The pointer is null both for a row without a resolution and for a memory-only one, since
        // neither has a group to look for.
        if (const auto* keychain = row.keychain ? std::get_if<Policy::Keychain>(&*row.keychain) : nullptr) {
            EXPECT_EQ(report.json().find(keychain->group), std::string::npos) << "the access group is reported";
        }
    }
    // The pass names what it checked on this system: the daemon's path and protocol, and the collection.
    for (const auto* tree : {&beside, &libexec}) {
        // Rebuilds the path the check should have found: in the bin folder for the first tree,
        // under libexec/ombry for the second. The full sentence is compared, so the report must
        // name the daemon it really used.
        const auto daemon = tree == &beside ? tree->root.path / "bin" / DoctorReport::daemonProgram
                                            : tree->root.path / "libexec" / "ombry" / DoctorReport::daemonProgram;
        EXPECT_EQ(checkNamed(DoctorReport::collect({}, file, production, tree->installation()), "session_daemon").detail,
                  "The session daemon " + daemon.string() +
                      " is a regular executable of protocol 1, and the reattachment tickets go in the build's own "
                      "Secret Service collection.");
    }
    // A memory-only resolution is a finding and warns, unlike a missing one, which the first test
    // expects as NOT RUN.
    EXPECT_EQ(checkNamed(DoctorReport::collect({}, file, memoryOnly, std::nullopt), "keychain").status, "WARN");
    const auto granted = checkNamed(DoctorReport::collect({}, file, production, std::nullopt), "keychain");
    EXPECT_EQ(granted.status, "PASS");
    // Only the end of the sentence is fixed here: the pass must say that key access itself has not
    // been tried.
    EXPECT_TRUE(granted.detail.ends_with(" Key access itself is checked in the running app (Library > History & Privacy)."));
}
