#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/defaults/UserDefaults.h"

using OmbryDefaults::UserDefaults;

namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-defaults-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(UserDefaults, ValuesSurviveAReloadWithTheirKinds) {
    Folder folder;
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
    defaults.registerDefaults({{"a", std::int64_t{80}}, {"b", true}});
    defaults.set("a", std::int64_t{5});
    EXPECT_EQ(defaults.integer("a"), 5);
    EXPECT_EQ(defaults.boolean("b"), true);
    EXPECT_FALSE(UserDefaults(file).boolean("b").has_value());
}

TEST(UserDefaults, AnUnreadableFileIsMovedAsideBeforeTheFirstWrite) {
    Folder folder;
    const auto file = folder.path / "defaults.json";
    std::ofstream(file) << "{ not json";
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.object("anything").has_value());
    defaults.set("x", true);
    std::ifstream kept(folder.path / "defaults.json.invalid");
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(content, "{ not json");
    EXPECT_EQ(UserDefaults(file).boolean("x"), true);
}

TEST(UserDefaults, AFailedWriteThrowsAndKeepsTheOldValue) {
    Folder folder;
    // The folder's place is taken by a plain file: nothing can be written below it.
    std::ofstream(folder.path / "plain") << "x";
    const auto file = folder.path / "plain" / "defaults.json";
    UserDefaults defaults(file);
    EXPECT_THROW(defaults.set("x", true), UserDefaults::Failure);
    EXPECT_FALSE(defaults.object("x").has_value());
}

TEST(UserDefaults, DataIsATaggedBase64ObjectToldApartFromOtherValues) {
    Folder folder;
    const auto file = folder.path / "defaults.json";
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
    EXPECT_EQ(UserDefaults::configurationFolder(), "/tmp/xdg/ombry");
    ::unsetenv("OMBRY_CONFIG");
    EXPECT_EQ(UserDefaults::configurationFolder(), "/tmp/xdg/ombry");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
