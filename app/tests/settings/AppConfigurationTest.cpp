/*
 * Drives the application configuration against a real settings file in a temporary folder: the
 * first start that takes over user defaults, edits through setValue, reloads after the file
 * changed on disk, and key bindings handed to a remapper. After a change the tests compare the
 * places that have to agree, which are the file's text, the values in memory and the mirror in
 * user defaults. Reloads arrive through the Qt event loop, so the tests spin until a condition
 * holds. The full disk test runs in a child process with a small file system of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QObject>
#include <cstdlib>

#include "OmbryLibrary/config/ConfigurationError.h"
#include "app/settings/AppConfiguration.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "common/testing/SmallFileSystem.h"
#include "platform/keychain/testing/TestKeyring.h"

using Ombry::Testing::SettingsFolder;
using Ombry::Testing::spinUntil;
using OmbryLibrary::ConfigurationKey;
using OmbryLibrary::ConfigurationValue;
using OmbryLibrary::ConfigurationValues;

namespace {

ConfigurationValue fontSizeOf(const Ombry::AppConfiguration& configuration) {
    return configuration.values().value(ConfigurationKey::fontSize);
}

int shell(const std::string& command) {
    return std::system(command.c_str());
}

// Tells a replacing save from one in place: a rename puts another inode under the name, while
// writing in place keeps it. The struct is zeroed first, so a path that cannot be examined gives
// 0.
ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

}  // namespace

TEST(AppConfigurationTest, FirstRunMigratesUserDefaults) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    // Stored as an integer on purpose: the migration has to turn it into the floating point 14.0,
    // in the file and in the mirror alike.
    settings.defaults->set("fontSize", std::int64_t{14});
    settings.defaults->set("terminal.optionAsMeta", std::string("left"));
    settings.defaults->set("bidi", std::string("yes"));  // the wrong kind: skipped
    auto configuration = settings.configuration();
    configuration->start();
    EXPECT_EQ(configuration->errorMessage(), std::nullopt);
    const auto text = settings.contents();
    EXPECT_NE(text.find("font.size = 14.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("terminal.option_as_meta = \"left\"\n"), std::string::npos);
    // The unusable "yes" is replaced by the default, and the key is written out all the same.
    EXPECT_NE(text.find("terminal.bidi = true\n"), std::string::npos);
    // The file and both folders above it are open to their owner only.
    EXPECT_EQ(SettingsFolder::modeOf(settings.file), 0600u);
    EXPECT_EQ(SettingsFolder::modeOf(settings.folder), 0700u);
    EXPECT_EQ(SettingsFolder::modeOf(settings.folder.parent_path()), 0700u);
    // Every key mirrored, with its kind.
    EXPECT_EQ(settings.defaults->number("fontSize"), 14.0);
    EXPECT_TRUE(std::holds_alternative<double>(*settings.defaults->object("fontSize")));
    EXPECT_EQ(settings.defaults->boolean("bidi"), true);
    // Neither this key nor the title bar key was set above, so these are defaults that the
    // migration mirrored.
    EXPECT_EQ(settings.defaults->integer("history.retentionDays"), 90);
    EXPECT_EQ(settings.defaults->string("pane.titleBar"), "auto");
    EXPECT_TRUE(configuration->isWatching());
}

TEST(AppConfigurationTest, AnInvalidDefaultWritesNothing) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    // A number of the right kind but out of range stops the whole migration, unlike a value of the
    // wrong kind, which is skipped alone.
    settings.defaults->set("fontSize", std::int64_t{80});
    auto configuration = settings.configuration();
    configuration->start();
    EXPECT_EQ(configuration->errorMessage(), "Invalid configuration value for font.size.");
    EXPECT_FALSE(std::filesystem::exists(settings.file));
    EXPECT_EQ(configuration->values(), ConfigurationValues());
    // The folder exists only when the migration got that far; it does not here, so nothing is
    // watched.
    EXPECT_FALSE(std::filesystem::exists(settings.folder));
    // The next start tries again.
    settings.defaults->set("fontSize", std::int64_t{15});
    // A second configuration on the same folder and defaults acts as the next launch. As the first
    // left no file behind, it migrates again.
    auto again = settings.configuration();
    again->start();
    EXPECT_EQ(fontSizeOf(*again), ConfigurationValue::number(15));
}

TEST(AppConfigurationTest, TestHostDoesNothing) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    // The argument marks a test host: neither start nor setValue may touch the file, the watch or
    // the defaults.
    auto configuration = settings.configuration(true);
    configuration->start();
    configuration->setValue(ConfigurationValue::number(20), ConfigurationKey::fontSize, true);
    EXPECT_FALSE(std::filesystem::exists(settings.folder));
    EXPECT_FALSE(configuration->isWatching());
    EXPECT_FALSE(settings.defaults->object("fontSize"));
}

TEST(AppConfigurationTest, SetValueWritesAndApplies) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    // The comments and the table header are there to show that an edit replaces the number and
    // leaves the rest of the text as it was.
    settings.write("# mine\n[font]\nsize = 13.0 # text\n");
    auto configuration = settings.configuration();
    configuration->start();
    const auto before = configuration->revision();
    configuration->setValue(ConfigurationValue::number(17.5), ConfigurationKey::fontSize, true);
    EXPECT_EQ(settings.contents(), "# mine\n[font]\nsize = 17.5 # text\n");
    EXPECT_EQ(fontSizeOf(*configuration), ConfigurationValue::number(17.5));
    EXPECT_EQ(settings.defaults->number("fontSize"), 17.5);
    // The revision counts applied settings, not writes: it also grows for the unchanged value
    // below, which leaves the file alone.
    EXPECT_EQ(configuration->revision(), before + 1);
    // The same value writes nothing but still applies.
    configuration->setValue(ConfigurationValue::number(17.5), ConfigurationKey::fontSize, true);
    EXPECT_EQ(configuration->revision(), before + 2);
    EXPECT_TRUE(settings.alerts.empty());
}

TEST(AppConfigurationTest, FailedWritesKeepTheLastSettings) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    // The quoted key is valid and loads, but the editor refuses to change a line written this way,
    // which gives a failed write without touching permissions or disk space.
    settings.write("[terminal]\n\"bidi\" = true\n");
    auto configuration = settings.configuration();
    configuration->start();
    ASSERT_EQ(configuration->errorMessage(), std::nullopt);
    const auto before = settings.contents();
    // The last argument decides whether a failure also raises an alert. With false it is only kept
    // as the error message; with true the same text is shown as well.
    configuration->setValue(ConfigurationValue::boolean(false), ConfigurationKey::bidi, false);
    EXPECT_EQ(configuration->errorMessage(),
              OmbryLibrary::ConfigurationError::ambiguousEdit().what());
    EXPECT_TRUE(settings.alerts.empty());
    configuration->setValue(ConfigurationValue::boolean(false), ConfigurationKey::bidi, true);
    ASSERT_EQ(settings.alerts.size(), 1u);
    EXPECT_EQ(settings.alerts[0], OmbryLibrary::ConfigurationError::ambiguousEdit().what());
    EXPECT_EQ(settings.contents(), before);
    EXPECT_EQ(configuration->values().value(ConfigurationKey::bidi),
              ConfigurationValue::boolean(true));
}

// Carries the root folder to the child; when it is empty, the test was not started by its parent
// and skips.
constexpr const char* fullDiskChild = "OMBRY_SETTINGS_FULL_DISK_CHILD";

// On a full disk a change from the settings window is refused with a sentence that names the
// folder and the cause; the watch's reload of the unchanged file (its opening for the write woke
// the watch) leaves the sentence in place; the file keeps its bytes and no recovery copy is left;
// once there is room the same change is written.
TEST(AppConfigurationTest, InChildAFullDiskSaysSoAndTheReloadKeepsTheSentence) {
    const std::string root = OmbryKeychain::Testing::childSetting(fullDiskChild);
    if (root.empty()) GTEST_SKIP() << "runs as a child of AFullDiskSaysSoAndKeepsTheFileWhole";
    // Comes before the settings folder is made, so that the folder lands inside the small file
    // system of 262144 bytes.
    ASSERT_EQ(OmbryCommon::Testing::enterSmallFileSystem(root, 256 * 1024), "");
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    // Proves that the parent's TMPDIR took effect; a settings folder elsewhere would never meet
    // the full disk.
    ASSERT_EQ(settings.root.parent_path(), std::filesystem::path(root));
    settings.write("[terminal]\ncopy_on_select = false\n");
    auto configuration = settings.configuration();
    configuration->start();
    ASSERT_EQ(configuration->errorMessage(), std::nullopt);
    const auto before = settings.contents();
    // The disk is filled only after the settings were written and loaded, so the next write is the
    // first to fail.
    OmbryCommon::Testing::fillUp(std::filesystem::path(root) / "filler");
    // Counting starts before the change, so the reload that the refused write sets off is not
    // missed.
    int reloads = 0;
    QObject::connect(configuration.get(), &Ombry::AppConfiguration::reloadFinished,
                     [&] { ++reloads; });
    configuration->setValue(ConfigurationValue::boolean(true), ConfigurationKey::copyOnSelect,
                            false);
    const std::string told = "The settings could not be saved in \u201C" +
                             settings.folder.string() +
                             "\u201D: No space left on device. The file is unchanged and the "
                             "settings stay as they were.";
    EXPECT_EQ(configuration->errorMessage(), told);
    // The sentence is compared a second time only once a reload has finished; without this wait
    // the check would merely repeat the one above.
    ASSERT_TRUE(spinUntil([&] { return reloads > 0; }));
    EXPECT_EQ(configuration->errorMessage(), told);
    EXPECT_EQ(configuration->values().value(ConfigurationKey::copyOnSelect),
              ConfigurationValue::boolean(false));
    EXPECT_EQ(settings.contents(), before);
    // A recovery or temporary copy would show up as a second entry in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(settings.folder))
        EXPECT_EQ(entry.path(), settings.file) << "left behind";

    // Removing the filler makes room, and the same call now has to succeed and clear the message.
    std::filesystem::remove(std::filesystem::path(root) / "filler");
    configuration->setValue(ConfigurationValue::boolean(true), ConfigurationKey::copyOnSelect,
                            false);
    EXPECT_EQ(configuration->errorMessage(), std::nullopt);
    EXPECT_NE(settings.contents().find("copy_on_select = true"), std::string::npos);
}

TEST(AppConfigurationTest, AFullDiskSaysSoAndKeepsTheFileWhole) {
    // The process id keeps runs at the same time apart.
    const auto root = std::filesystem::temp_directory_path() /
                      ("ombry-settings-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // TMPDIR sends the child's temporary folders into the root on which it places its small file
    // system.
    const auto run = OmbryKeychain::Testing::runSelf(
        "AppConfigurationTest.InChildAFullDiskSaysSoAndTheReloadKeepsTheSentence",
        {{fullDiskChild, root.string()}, {"TMPDIR", root.string()}}, false);
    std::filesystem::remove_all(root);
    // Looked at before the exit status, because a system that cannot give the child its own file
    // system is a reason to skip and not a failure.
    if (run.output.find("no user namespace") != std::string::npos ||
        run.output.find("no tmpfs") != std::string::npos)
        GTEST_SKIP() << "this system allows no user namespaces: " << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // The exit status alone would not tell a pass from a skip.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

// Saved the three ways editors save: a replacing rename, in place, and an append.
TEST(AppConfigurationTest, ReloadsOnEveryKindOfSave) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    settings.write("font.size = 13.0\n");
    auto configuration = settings.configuration();
    configuration->start();
    ASSERT_TRUE(configuration->isWatching());
    const std::string file = "'" + settings.file.string() + "'";
    struct Row {
        const char* how;
        std::string command;
        double size;
        bool inPlace;
    };
    // The rows build on each other: the first turns 13.0 into 15.0, the second 15.0 into 16.0, and
    // the third appends a table and leaves the size at 16.0. Reordering them would leave the
    // patterns without a match.
    const Row rows[] = {
        {"sed -i", "sed -i 's/13.0/15.0/' " + file, 15.0, false},
        {"vim in place",
         "vim -Nu NONE -n -es -c 'set backupcopy=yes' -c '%s/15.0/16.0/' -c 'wq' " + file +
             " </dev/null",
         16.0, true},
        {"append",
         "printf '[terminal]\\nbidi = false\\n' >> " + file + " && sed -n p " + file +
             " >/dev/null",
         16.0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        const auto inode = inodeOf(settings.file);
        ASSERT_EQ(shell(row.command), 0);
        // sed -i replaces the file, so its inode changes; vim with backupcopy=yes and the append
        // keep it. This makes sure each command really saves in the way its row claims.
        EXPECT_EQ(inodeOf(settings.file) == inode, row.inPlace);
        EXPECT_TRUE(spinUntil(
            [&] { return fontSizeOf(*configuration) == ConfigurationValue::number(row.size); }));
    }
    // The size was already 16.0 before the append, so the wait in the loop says nothing about that
    // row; only the new bidi value proves its reload.
    EXPECT_TRUE(spinUntil([&] {
        return configuration->values().value(ConfigurationKey::bidi) ==
               ConfigurationValue::boolean(false);
    }));
    EXPECT_EQ(settings.defaults->boolean("bidi"), false);
}

TEST(AppConfigurationTest, BrokenOrDeletedFileKeepsTheLastSettings) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    settings.write("font.size = 14.0\n");
    auto configuration = settings.configuration();
    configuration->start();
    ASSERT_EQ(fontSizeOf(*configuration), ConfigurationValue::number(14));

    // The binary row gives its length of 7, or the string would end at its leading zero byte. The
    // last row is well-formed text whose number is out of range, so it fails on the value and not
    // on the syntax.
    const std::pair<const char*, std::string> broken[] = {
        {"syntax", "font.size = = 3\n"},
        {"binary", std::string("\0\x01\x02junk", 7)},
        {"invalid UTF-8", "font.size = 12.0 # \xff\n"},
        {"value", "font.size = 99.0\n"},
    };
    for (const auto& [what, text] : broken) {
        SCOPED_TRACE(what);
        settings.write(text);
        EXPECT_TRUE(spinUntil([&] { return configuration->errorMessage().has_value(); }));
        EXPECT_EQ(fontSizeOf(*configuration), ConfigurationValue::number(14));
        EXPECT_EQ(settings.defaults->number("fontSize"), 14.0);
        // A good file has to clear the message before the next round; otherwise the next wait for
        // an error would be met by the old one.
        settings.write("font.size = 14.0\n");
        EXPECT_TRUE(spinUntil([&] { return !configuration->errorMessage().has_value(); }));
    }
    // A deleted file is waited for by its reload and not by an error message, and the last size
    // stays in force.
    std::filesystem::remove(settings.file);
    int reloads = 0;
    QObject::connect(configuration.get(), &Ombry::AppConfiguration::reloadFinished,
                     [&] { ++reloads; });
    EXPECT_TRUE(spinUntil([&] { return reloads > 0; }));
    EXPECT_EQ(fontSizeOf(*configuration), ConfigurationValue::number(14));

    // A directory or a pipe under the file's name: one sentence, nothing blocks.
    ::mkfifo(settings.file.c_str(), 0600);
    // Opening a pipe for reading can block until somebody writes to it, so the file's kind has to
    // be found out without waiting for data.
    EXPECT_TRUE(spinUntil(
        [&] { return configuration->errorMessage() == "Only regular files can be edited."; }));
    EXPECT_EQ(fontSizeOf(*configuration), ConfigurationValue::number(14));
}

// Two events in a row: only the reload of the second is applied.
TEST(AppConfigurationTest, OvertakenReloadIsDropped) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    settings.write("font.size = 14.0\n");
    auto configuration = settings.configuration();
    configuration->start();
    // Keeps the size seen at each change signal, so a value that was applied only for a moment
    // would still be found.
    std::vector<double> applied;
    QObject::connect(configuration.get(), &Ombry::AppConfiguration::changed, [&] {
        applied.push_back(std::get<double>(fontSizeOf(*configuration).payload));
    });
    int reloads = 0;
    QObject::connect(configuration.get(), &Ombry::AppConfiguration::reloadFinished,
                     [&] { ++reloads; });
    // Both writes land before the event loop hands the events over.
    std::filesystem::rename(
        [&] {
            auto temporary = settings.folder / "first";
            // The unnamed stream is closed at the end of this statement, so the text is complete
            // before the rename puts it under the settings file's name.
            std::ofstream(temporary) << "font.size = 20.0\n";
            return temporary;
        }(),
        settings.file);
    std::filesystem::rename(
        [&] {
            auto temporary = settings.folder / "second";
            std::ofstream(temporary) << "font.size = 22.0\n";
            return temporary;
        }(),
        settings.file);
    // A dropped reload reports its end as well, so waiting for two gives the older one its chance
    // to do harm before the checks.
    EXPECT_TRUE(spinUntil([&] { return reloads >= 2; }));
    EXPECT_EQ(fontSizeOf(*configuration), ConfigurationValue::number(22));
    EXPECT_EQ(std::count(applied.begin(), applied.end(), 20.0), 0);
}

TEST(AppConfigurationTest, KeyBindingsGoThroughTheRemapper) {
    Ombry::Testing::qtApp();
    SettingsFolder settings;
    settings.write("font.size = 14.0\n[[keybind]]\nkeys = \"cmd+d\"\naction = \"split.right\"\n");
    auto configuration = settings.configuration();
    configuration->start();
    // The file's binding was read at the start, but it does not become active until a remapper is
    // installed.
    EXPECT_TRUE(configuration->activeKeyBindings().empty());
    std::vector<std::size_t> calls;
    bool refuse = false;
    // Stands in for the code that assigns shortcuts: it takes a set of bindings by returning and
    // refuses it by throwing. An empty set is taken even while it refuses.
    configuration->installShortcutRemapper([&](const auto& bindings) {
        if (refuse && !bindings.empty())
            throw std::runtime_error("The shortcut for split.right is already in use.");
        calls.push_back(bindings.size());
    });
    // Installing calls the remapper twice at once, first with no bindings and then with the one
    // from the file.
    EXPECT_EQ(calls, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(configuration->activeKeyBindings().size(), 1u);
    // A refused binding on reload applies none of the file's changes.
    refuse = true;
    // The size changes together with the binding, so the checks below can tell whether a refused
    // binding holds back the rest of the file.
    settings.write("font.size = 18.0\n[[keybind]]\nkeys = \"cmd+e\"\naction = \"split.right\"\n");
    EXPECT_TRUE(spinUntil([&] { return configuration->errorMessage().has_value(); }));
    EXPECT_EQ(*configuration->errorMessage(), "The shortcut for split.right is already in use.");
    EXPECT_EQ(fontSizeOf(*configuration), ConfigurationValue::number(14));
}

// Launch with something unusable under the file's name: one sentence, defaults in force,
// nothing written, no hang.
TEST(AppConfigurationTest, BadFileAtLaunch) {
    Ombry::Testing::qtApp();
    // Each row places something under the settings file's name that cannot be read as settings.
    struct Row {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    // The link points to itself and so never leads to a file. The junk row gives its length of 10
    // to keep the two zero bytes at its end.
    const Row rows[] = {
        {"pipe", [](const auto& file) { ::mkfifo(file.c_str(), 0600); }},
        {"directory", [](const auto& file) { std::filesystem::create_directory(file); }},
        {"link loop", [](const auto& file) { std::filesystem::create_symlink(file, file); }},
        {"junk",
         [](const auto& file) { std::ofstream(file) << std::string("\x89PNG\r\n\x1a\n\0\0", 10); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Made anew for each row, so nothing is left over from the one before.
        SettingsFolder settings;
        std::filesystem::create_directories(settings.folder);
        row.make(settings.file);
        // A valid size that a migration would take over. If the unusable file counted as missing,
        // 20 would appear in the values below, where only defaults are expected.
        settings.defaults->set("fontSize", std::int64_t{20});
        auto configuration = settings.configuration();
        configuration->start();
        ASSERT_TRUE(configuration->errorMessage().has_value());
        // A message without a line break fits on one line of an alert.
        EXPECT_EQ(configuration->errorMessage()->find('\n'), std::string::npos);
        EXPECT_EQ(configuration->values(), ConfigurationValues());
        // The only entry in the folder is the one made above: no settings file, backup or
        // temporary copy was added.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settings.folder),
                                std::filesystem::directory_iterator()),
                  1);
    }
}
