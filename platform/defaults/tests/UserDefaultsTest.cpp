/*
 * Checks the defaults store against real files. The tests that touch files each work in a
 * temporary folder of their own, and most read the result back through a second store on the same
 * path, so a value has to pass through the file and not just through memory. Write failures are
 * provoked by a plain file standing where the folder should be and by a small file system that is
 * filled up. Modes, raw text and sibling files are examined directly, since the store's own reads
 * do not show them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <vector>

#include "common/testing/SmallFileSystem.h"

#include "platform/defaults/UserDefaults.h"

using OmbryDefaults::UserDefaults;

namespace {

// Owns a fresh directory for one test and removes it with its contents, also when a failed ASSERT
// leaves the test early. Declared first in a test, it is destroyed after the stores that use it.
struct Folder {
    std::filesystem::path path;
    Folder() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-defaults-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        // Taking the error as a value keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Keeps just the permission bits; st_mode also holds the file type.
    return info.st_mode & 0777;
}

TEST(UserDefaults, ValuesSurviveAReloadWithTheirKinds) {
    Folder folder;
    // The config folder does not exist yet, so the first set() has to create it, which is what
    // gives it the mode checked below.
    const auto file = folder.path / "config" / "defaults.json";
    {
        UserDefaults defaults(file);
        defaults.set("flag", true);
        defaults.set("count", std::int64_t{80});
        defaults.set("name", std::string("nextCommand"));
        defaults.set("list", std::vector<std::string>{"less", "git diff"});
        defaults.set("size", 13.5);
        defaults.set("whole", 14.0);
        defaults.set("gone", true);
        defaults.remove("gone");
    }
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    UserDefaults reloaded(file);
    EXPECT_EQ(reloaded.boolean("flag"), true);
    EXPECT_EQ(reloaded.integer("count"), 80);
    EXPECT_EQ(reloaded.string("name"), "nextCommand");
    EXPECT_EQ(reloaded.stringArray("list"), (std::vector<std::string>{"less", "git diff"}));
    EXPECT_FALSE(reloaded.object("gone").has_value());
    EXPECT_EQ(reloaded.number("size"), 13.5);
    // A whole double stays a double; an integer also reads as a number.
    EXPECT_TRUE(std::holds_alternative<double>(*reloaded.object("whole")));
    EXPECT_EQ(reloaded.number("count"), 80.0);
    EXPECT_FALSE(reloaded.number("name").has_value());
    // A value of another kind is not read as the asked one.
    EXPECT_FALSE(reloaded.integer("flag").has_value());
    EXPECT_FALSE(reloaded.boolean("count").has_value());
}

TEST(UserDefaults, SeveralValuesInOneWriteAndNoneWhenUnchanged) {
    Folder folder;
    const auto file = folder.path / "defaults.json";
    UserDefaults defaults(file);
    defaults.set(std::map<std::string, UserDefaults::Value>{{"a", true}, {"b", 2.5}});
    EXPECT_EQ(UserDefaults(file).number("b"), 2.5);
    // Deleting the file turns it into a probe: setting a to true again must not bring it back,
    // while changing it to false must.
    std::filesystem::remove(file);
    defaults.set(std::map<std::string, UserDefaults::Value>{{"a", true}});
    EXPECT_FALSE(std::filesystem::exists(file));
    defaults.set(std::map<std::string, UserDefaults::Value>{{"a", false}});
    EXPECT_EQ(UserDefaults(file).boolean("a"), false);
}

TEST(UserDefaults, RegisteredDefaultsAnswerOnlyForMissingKeysAndAreNotWritten) {
    Folder folder;
    const auto file = folder.path / "defaults.json";
    UserDefaults defaults(file);
    // The stored 5 wins over the registered 80, and b answers from memory alone: the second store,
    // which registered nothing, finds no b in the file.
    defaults.registerDefaults({{"a", std::int64_t{80}}, {"b", true}});
    defaults.set("a", std::int64_t{5});
    EXPECT_EQ(defaults.integer("a"), 5);
    EXPECT_EQ(defaults.boolean("b"), true);
    EXPECT_FALSE(UserDefaults(file).boolean("b").has_value());
}

TEST(UserDefaults, AnUnreadableFileIsMovedAsideBeforeTheFirstWrite) {
    Folder folder;
    const auto file = folder.path / "defaults.json";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the store opens it.
    std::ofstream(file) << "{ not json";
    UserDefaults defaults(file);
    // Loading only marks the file as unreadable; the move waits for the set() that follows.
    EXPECT_FALSE(defaults.object("anything").has_value());
    defaults.set("x", true);
    std::ifstream kept(folder.path / "defaults.json.invalid");
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(content, "{ not json");
    EXPECT_EQ(UserDefaults(file).boolean("x"), true);
}

// A change that cannot be written stays in force for the process; the observer hears of it once
// (a second failing change of the same cause says nothing) and hears again when the folder takes
// the changes, which then are all in the file.
TEST(UserDefaults, AFailedWriteKeepsTheChangeInMemoryTellsOnceAndSavesWhenItCan) {
    Folder folder;
    // The folder's place is taken by a plain file: nothing can be written below it.
    const auto place = folder.path / "plain";
    std::ofstream(place) << "x";
    const auto file = place / "defaults.json";
    UserDefaults defaults(file);
    std::vector<std::optional<UserDefaults::Failure>> told;
    defaults.setWriteObserver([&](const std::optional<UserDefaults::Failure>& failure) {
        told.push_back(failure);
        EXPECT_EQ(defaults.boolean("x"), true);  // the observer may read the store
    });
    // This first failure is the one told. The next two calls fail with the same folder and error,
    // so tell() finds before and after equal and stays silent.
    EXPECT_NO_THROW(defaults.set("x", true));
    EXPECT_NO_THROW(defaults.set({{"y", std::int64_t{7}}, {"z", std::string("kept")}}));
    EXPECT_NO_THROW(defaults.remove("z"));
    EXPECT_EQ(defaults.boolean("x"), true);
    EXPECT_EQ(defaults.integer("y"), 7);
    EXPECT_FALSE(defaults.object("z"));
    ASSERT_EQ(told.size(), 1u);
    ASSERT_TRUE(told[0]);
    EXPECT_EQ(told[0]->payload().folder, place);
    // The folder's path exists, though as a plain file, so write() does not try to create it and
    // the error comes from writing below it.
    EXPECT_EQ(told[0]->payload().error, ENOTDIR);
    EXPECT_EQ(std::string(told[0]->what()),
              "Ombry's settings could not be saved in \u201C" + place.string() +
                  "\u201D: Not a directory. Your changes stay in force and are saved once the "
                  "folder can be written again.");
    EXPECT_EQ(defaults.writeFailure(), told[0]);
    // A retry that fails for the same cause returns false and adds nothing to told.
    EXPECT_FALSE(defaults.saveUnsaved());
    EXPECT_EQ(told.size(), 1u);

    std::filesystem::remove(place);
    std::filesystem::create_directory(place);
    // With a real directory in place, one write carries the whole state: x and y, but not z, which
    // was removed while nothing could be saved.
    EXPECT_TRUE(defaults.saveUnsaved());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[1]);
    EXPECT_FALSE(defaults.writeFailure());
    const UserDefaults reloaded(file);
    EXPECT_EQ(reloaded.boolean("x"), true);
    EXPECT_EQ(reloaded.integer("y"), 7);
    EXPECT_FALSE(reloaded.object("z"));
    // Nothing left to write: no new write, nothing told.
    EXPECT_TRUE(defaults.saveUnsaved());
    EXPECT_EQ(told.size(), 2u);
}

// On a file system that fills up, the file keeps the last whole state it was given and no
// temporary sibling stays behind; once there is room the next save brings it up to date.
TEST(UserDefaults, AFullDiskLeavesTheLastWholeFileAndSavesOnceThereIsRoom) {
    Folder folder;
    // The callback returns a text naming the first problem it meets, or an empty one when all went
    // well; the last check of the test shows that text.
    const auto run = OmbryCommon::Testing::withSmallFileSystem(
        folder.path / "small", 64 * 1024, [&]() -> std::string {
            const auto file = folder.path / "small" / "config" / "defaults.json";
            UserDefaults defaults(file);
            // This write succeeds, and its bytes are what the file must still hold after the
            // failures below.
            defaults.set("before", std::string("written"));
            const auto whole = contents(file);
            OmbryCommon::Testing::fillUp(folder.path / "small" / "filler");
            int told = 0;
            defaults.setWriteObserver([&](const auto&) { ++told; });
            // This change needs more than 8192 bytes, which the filled file system cannot give.
            // The small change after it fails too, because each write carries the whole state.
            defaults.set("after", std::string(8192, 'x'));
            defaults.set("later", true);
            const auto failure = defaults.writeFailure();
            if (!failure || failure->payload().error != ENOSPC) return "no ENOSPC failure";
            if (std::string(failure->what()).find(": No space left on device.") ==
                std::string::npos)
                return std::string("sentence: ") + failure->what();
            if (told != 1) return "told " + std::to_string(told) + " times";
            if (contents(file) != whole) return "the file changed: " + contents(file);
            if (defaults.string("after") != std::string(8192, 'x')) return "the change was lost";
            // Nothing but the settings file may be in its folder; a temporary file left by a
            // failed write would show up here.
            for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
                if (entry.path() != file) return "left behind: " + entry.path().string();
            std::filesystem::remove(folder.path / "small" / "filler");
            // One save brings both waiting changes into the file.
            if (!defaults.saveUnsaved()) return "not saved once there was room";
            const UserDefaults reloaded(file);
            if (reloaded.string("before") != "written" || reloaded.boolean("later") != true ||
                reloaded.string("after") != std::string(8192, 'x'))
                return "the saved file lacks a value";
            return {};
        });
    // Where no small file system can be set up, the test is skipped instead of failing.
    if (!run.available) GTEST_SKIP() << run.failure;
    EXPECT_EQ(run.failure, "");
}

TEST(UserDefaults, DataIsATaggedBase64ObjectToldApartFromOtherValues) {
    Folder folder;
    const auto file = folder.path / "defaults.json";
    // Five bytes encode to eight characters, the last of them padding: AP9bXX8=.
    const UserDefaults::Data bytes{{0x00, 0xFF, '[', ']', 0x7F}};
    UserDefaults(file).set("blob", bytes);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(content.find(R"("blob": {
    "$data": "AP9bXX8="
  })"),
              std::string::npos)
        << content;

    UserDefaults reloaded(file);
    EXPECT_EQ(reloaded.data("blob"), bytes);
    // The same characters stored as a string stay a string; only the tagged object makes them
    // data.
    reloaded.set("text", std::string("AP9bXX8="));
    // No value, a value that is not data, and data.
    EXPECT_FALSE(reloaded.object("none").has_value());
    EXPECT_TRUE(reloaded.object("text").has_value());
    EXPECT_FALSE(reloaded.data("text").has_value());
    EXPECT_FALSE(reloaded.string("blob").has_value());
}

TEST(UserDefaults, ATaggedObjectThatIsNotCanonicalDataIsNotRead) {
    Folder folder;
    const auto file = folder.path / "defaults.json";
    // The first three entries are refused for different reasons: bad lacks its padding character,
    // extra has two members, and the tag in number holds a number instead of a string.
    std::ofstream(file) << R"({"bad": {"$data": "AP9bXX8"}, "extra": {"$data": "", "x": 1},)"
                        << R"( "number": {"$data": 5}, "empty": {"$data": ""}})";
    UserDefaults defaults(file);
    for (const char* key : {"bad", "extra", "number"})
        EXPECT_FALSE(defaults.object(key).has_value()) << key;
    EXPECT_EQ(defaults.data("empty"), UserDefaults::Data{});
}

TEST(UserDefaults, TheConfigurationFolderHonoursTheEnvironment) {
    // OMBRY_CONFIG names the settings file; the store is in its folder.
    ::setenv("OMBRY_CONFIG", "/tmp/explicit/ombry.toml", 1);
    EXPECT_EQ(UserDefaults::configurationFolder(), "/tmp/explicit");
    // A relative one is not used, as for the settings file.
    ::setenv("OMBRY_CONFIG", "relative/ombry.toml", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    // The relative OMBRY_CONFIG fails the leading slash test, so XDG_CONFIG_HOME decides and ombry
    // is appended to it.
    EXPECT_EQ(UserDefaults::configurationFolder(), "/tmp/xdg/ombry");
    ::unsetenv("OMBRY_CONFIG");
    EXPECT_EQ(UserDefaults::configurationFolder(), "/tmp/xdg/ombry");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
