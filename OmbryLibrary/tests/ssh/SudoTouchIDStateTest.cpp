/*
 * Checks how the text of the sudo_local PAM file is classified, how the state of a system is
 * gathered, and how a new file text and the shell command that installs it are built. statusOf
 * works on text alone; current adds a file-exists function and a reader, both passed in, so the
 * results do not depend on the machine's own PAM files. sudoLocalContents takes the same kind of
 * exists function, and enableCommand wraps its text in a quoted printf. The flag of
 * Status::enabled tells whether a pam_reattach line stands beside the sensor line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/ssh/SudoTouchIDState.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::ProcessRunner;
using OmbryLibrary::SudoTouchIDState;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Status = SudoTouchIDState::Status;

namespace {

// The set is moved into the lambda, so the returned function owns its paths and may outlive this
// call. Paths outside the set are reported as absent.
SudoTouchIDState::FileExists existingOnly(std::set<std::string> paths) {
    return [paths = std::move(paths)](const std::string& path) { return paths.contains(path); };
}

// sudo_local texts as they are found on disk.
TEST(SudoTouchIDState, StatusOfFileTexts) {
    // The sensor counts when an auth line has pam_tid.so as its module, bare or at the end of a
    // path: "/usr/lib/pam/pam_tid.so" matches, while "pam_tid.so.2" and "Auth" do not. The order
    // of the sensor and reattach lines makes no difference, but a reattach line alone leaves the
    // state disabled.
    const struct {
        const char* name;
        std::string text;
        Status status;
    } cases[] = {
        {"empty", "", Status::disabled()},
        {"only breaks", "\n\r\n\n", Status::disabled()},
        {"commented", "# sudo_local\n#auth       sufficient     pam_tid.so\n", Status::disabled()},
        {"single spaces", "auth sufficient pam_tid.so\n", Status::enabled(false)},
        {"tabs", "\t\tauth\t  sufficient\t\tpam_tid.so  \n", Status::enabled(false)},
        {"sensor then reattach",
         "auth       sufficient     pam_tid.so\r\n"
         "auth       optional       /opt/homebrew/lib/pam/pam_reattach.so\r\n",
         Status::enabled(true)},
        {"reattach then sensor",
         "# sudo_local: local config file\n"
         "auth       optional       /opt/homebrew/lib/pam/pam_reattach.so\n"
         "auth       sufficient     pam_tid.so\n",
         Status::enabled(true)},
        {"reattach only", "auth       optional       /usr/local/lib/pam/pam_reattach.so\n",
         Status::disabled()},
        {"capital Auth", "Auth       sufficient     pam_tid.so\n", Status::disabled()},
        {"two fields", "auth pam_tid.so\n", Status::disabled()},
        {"versioned module", "auth       sufficient     pam_tid.so.2\n", Status::disabled()},
        {"full path", "auth       sufficient     /usr/lib/pam/pam_tid.so\n",
         Status::enabled(false)},
        {"other type", "account    sufficient     pam_tid.so\n", Status::disabled()},
        // A no-break space trimmed, a line separator breaking the line.
        {"unicode breaks",
         "\xc2\xa0"
         "auth sufficient pam_tid.so\xe2\x80\xa8"
         "auth optional pam_reattach.so\n",
         Status::enabled(true)},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(SudoTouchIDState::statusOf(entry.text), entry.status) << entry.name;
}

TEST(SudoTouchIDState, CurrentStateFromTheFileTests) {
    const std::string sensorLine = "auth sufficient pam_tid.so\n";
    // This reader gives an enabling text for whatever path it is asked, so a missing status can
    // only come from the exists function.
    const auto reads = [&](const std::string&) { return std::optional<std::string>(sensorLine); };
    const auto unreadable = [](const std::string&) { return std::optional<std::string>(); };

    // No sudo_local: missing, whatever the template and modules say.
    auto state = SudoTouchIDState::current(
        existingOnly({SudoTouchIDState::templatePath, SudoTouchIDState::reattachModulePaths[1]}),
        reads);
    // The members after the status tell whether the template exists and whether a reattach module
    // does. The second module path alone is enough for the latter.
    EXPECT_EQ(state, (SudoTouchIDState{Status::missing(), true, true}));

    // A sudo_local that exists but cannot be read counts as missing, not as disabled.
    state = SudoTouchIDState::current(existingOnly({SudoTouchIDState::sudoLocalPath}), unreadable);
    EXPECT_EQ(state, (SudoTouchIDState{Status::missing(), false, false}));

    state = SudoTouchIDState::current(
        existingOnly({SudoTouchIDState::sudoLocalPath, SudoTouchIDState::reattachModulePaths[0]}),
        reads);
    // An installed module sets only the last member. The status stays enabled(false) because the
    // text itself has no reattach line.
    EXPECT_EQ(state, (SudoTouchIDState{Status::enabled(false), false, true}));
}

TEST(SudoTouchIDState, ReadsOnlyWholeUTF8Files) {
    TemporaryFolder folder;
    const std::string valid = "\t\tauth\t  sufficient\t\tpam_tid.so  \n";
    writeFile(folder.path / "valid", valid);
    // The first line alone would read as enabled, but the bytes ff and fe never occur in UTF-8, so
    // the whole text is refused and no readable part is returned.
    writeFile(folder.path / "not-utf8", "auth sufficient pam_tid.so\n\xff\xfe\n");
    EXPECT_EQ(SudoTouchIDState::readUTF8((folder.path / "valid").string()), valid);
    EXPECT_EQ(SudoTouchIDState::readUTF8((folder.path / "not-utf8").string()), std::nullopt);
    EXPECT_EQ(SudoTouchIDState::readUTF8((folder.path / "absent").string()), std::nullopt);
    // A directory gives no text, although pathExists accepts the same path.
    EXPECT_EQ(SudoTouchIDState::readUTF8(folder.path.string()), std::nullopt);
    EXPECT_TRUE(SudoTouchIDState::pathExists(folder.path.string()));
    EXPECT_FALSE(SudoTouchIDState::pathExists((folder.path / "absent").string()));
}

TEST(SudoTouchIDState, FileTextNamesTheFirstInstalledReattachModule) {
    const std::string header =
        "# sudo_local: local config file which survives system update and is included for sudo\n"
        "# Touch ID for sudo (set up following Ombry's guide)\n";
    const std::string sensor = "auth       sufficient     pam_tid.so\n";
    const auto none = existingOnly({});
    const auto second = existingOnly({SudoTouchIDState::reattachModulePaths[1]});
    const auto both = existingOnly(
        {SudoTouchIDState::reattachModulePaths[0], SudoTouchIDState::reattachModulePaths[1]});

    const SudoTouchIDState plain{Status::missing(), false, false};
    // Both modules exist here, yet no reattach line is written, because the state's last member is
    // false.
    EXPECT_EQ(plain.sudoLocalContents(both), header + sensor);

    const SudoTouchIDState withModule{Status::missing(), false, true};
    EXPECT_EQ(withModule.sudoLocalContents(none), header + sensor);  // gone since it was seen
    // The reattach line must come before the sensor line: PAM stops at a "sufficient" module that
    // succeeds, so a module listed after it would not run.
    EXPECT_EQ(withModule.sudoLocalContents(second),
              header + "auth       optional       /usr/local/lib/pam/pam_reattach.so\n" + sensor);
    // With both modules installed, the order of reattachModulePaths decides, and index 0 wins.
    EXPECT_EQ(
        withModule.sudoLocalContents(both),
        header + "auth       optional       /opt/homebrew/lib/pam/pam_reattach.so\n" + sensor);
}

// The command's printf, run by a real shell without its sudo tee, writes the file text exactly:
// the apostrophe of the comment line cannot end the quoted argument.
TEST(SudoTouchIDState, EnableCommandQuotesTheTextForTheShell) {
    const SudoTouchIDState state{Status::disabled(), true, true};
    const auto both = existingOnly(
        {SudoTouchIDState::reattachModulePaths[0], SudoTouchIDState::reattachModulePaths[1]});
    const std::string command = state.enableCommand(both);
    const std::string tail = " | sudo tee /etc/pam.d/sudo_local >/dev/null";
    ASSERT_TRUE(command.starts_with("printf '%s' '"));
    ASSERT_TRUE(command.ends_with(tail));
    // No escape works inside single quotes, so the apostrophe is written as '\'' instead: close
    // the quotes, add an escaped quote, open them again. The C++ literal doubles the backslash.
    EXPECT_NE(command.find("Ombry'\\''s guide"), std::string::npos);

    // Cutting off the tail leaves a printf that needs no privileges and writes only to standard
    // output.
    const std::string printing = command.substr(0, command.size() - tail.size());
    const auto output = ProcessRunner::runBlocking("/bin/sh", {"-c", printing});
    EXPECT_EQ(output.status, 0);
    // printf '%s' adds no newline of its own, so the comparison also covers the newline that ends
    // the text.
    EXPECT_EQ(output.text(), state.sudoLocalContents(both));
}

}  // namespace

namespace {

// The parsers of the PAM file and of the identity listing on bytes no tool writes.
TEST(SudoTouchIDState, HostileTextsParseWithoutReadingPastThem) {
    // The stray byte at the end of the first text becomes part of the module name, which then no
    // longer matches. In the third, NUL does not part fields, so the line has a single one. The
    // fourth is made of line breaks alone, Unicode ones included.
    const std::string cases[] = {
        std::string("auth sufficient pam_tid.so\xe2", 27),
        std::string("\xc2", 1),
        std::string("auth\0sufficient\0pam_tid.so\n", 27),
        std::string("\xe2\x80\xa8\xe2\x80\xa9\xc2\x85\r\r\n\v\f"),
        "auth " + std::string(100000, ' ') + "x pam_tid.so",
        std::string(50000, '\n') + "auth sufficient pam_tid.so",
    };
    const Status expected[] = {Status::disabled(), Status::disabled(),     Status::disabled(),
                               Status::disabled(), Status::enabled(false), Status::enabled(false)};
    // The loop is bounded by cases alone, so expected needs an entry at the same index for each
    // text.
    for (std::size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(SudoTouchIDState::statusOf(cases[index]), expected[index]) << index;
}

}  // namespace
