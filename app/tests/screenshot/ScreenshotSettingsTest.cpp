/*
 * Checks how screenshot preferences pass through a user defaults store and how the list of
 * identity words is built. The fixture starts with an empty store backed by a JSON file in a
 * temporary folder of its own; its tests fill the store through the save functions or with raw
 * JSON strings and read it back through the load functions. The identity word tests need no store:
 * one feeds fixed sources, the other asks for the running user and host.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/screenshot/IdentityWords.h"
#include "app/screenshot/ScreenshotSettings.h"

namespace Ombry {
namespace {

class ScreenshotSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ombry-screenshot-settings-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        defaults_ = std::make_unique<OmbryDefaults::UserDefaults>(folder_ / "defaults.json");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    std::unique_ptr<OmbryDefaults::UserDefaults> defaults_;
};

TEST_F(ScreenshotSettingsTest, NothingStoredGivesTheDefaults) {
    const auto redaction = ScreenshotSettings::storedRedaction(*defaults_);
    EXPECT_EQ(redaction, TermPrivacy::ScreenshotRedaction{});
    const auto style = ScreenshotSettings::loadStyle(*defaults_);
    EXPECT_TRUE(style.frame);
    EXPECT_TRUE(style.shadow);
    EXPECT_EQ(style.background, ScreenshotStyle::Background::none);
    EXPECT_EQ(style.title, "Ombry");
}

TEST_F(ScreenshotSettingsTest, CustomWordsAreStoredWithoutIdentityWords) {
    TermPrivacy::ScreenshotRedaction redaction;
    redaction.network = true;
    redaction.identityWords = {"secret-login"};
    redaction.words = {"acme", "prod-db-01"};
    ScreenshotSettings::saveRedaction(*defaults_, redaction);
    // Looks at the stored JSON itself, since a loaded value alone would not show which keys were
    // written.
    const auto stored = nlohmann::json::parse(*defaults_->string("screenshotRedaction"));
    EXPECT_EQ(stored["words"], nlohmann::json::array({"acme", "prod-db-01"}));
    EXPECT_FALSE(stored.contains("identityWords"));
    EXPECT_EQ(stored["network"], true);
    auto back = ScreenshotSettings::storedRedaction(*defaults_);
    // Identity words are not stored, so the expected value loses them before the comparison;
    // network and words have to survive.
    redaction.identityWords.clear();
    EXPECT_EQ(back, redaction);
    // Loading adds fresh identity words.
    EXPECT_EQ(ScreenshotSettings::loadRedaction(*defaults_).identityWords,
              IdentityWords::current());
}

TEST_F(ScreenshotSettingsTest, ValuesOfTheWrongKindFallBackFieldByField) {
    // The fields are judged one by one: the string for secrets gives way to the default true,
    // emails is taken as given, and the number 3 among the words discards the whole list, "a"
    // included.
    defaults_->set("screenshotRedaction",
                   std::string(R"({"secrets": "no", "emails": true, "words": ["a", 3]})"));
    const auto redaction = ScreenshotSettings::storedRedaction(*defaults_);
    EXPECT_TRUE(redaction.secrets);
    EXPECT_TRUE(redaction.emails);
    EXPECT_TRUE(redaction.words.empty());

    // Only frame has a usable value here. The number 1 does not count as a boolean, and "teal"
    // names no background, so shadow and background fall back.
    defaults_->set("screenshotStyle",
                   std::string(R"({"frame": false, "shadow": 1, "background": "teal"})"));
    auto style = ScreenshotSettings::loadStyle(*defaults_);
    EXPECT_FALSE(style.frame);
    EXPECT_TRUE(style.shadow);
    EXPECT_EQ(style.background, ScreenshotStyle::Background::none);

    defaults_->set("screenshotStyle", std::string("not json"));
    EXPECT_EQ(ScreenshotSettings::loadStyle(*defaults_), ScreenshotStyle{});

    ScreenshotSettings::saveStyle(*defaults_,
                                  {false, true, ScreenshotStyle::Background::sunset, "x"});
    style = ScreenshotSettings::loadStyle(*defaults_);
    // The title "x" does not come back: loading gives "Ombry", while the other three fields keep
    // what was saved.
    EXPECT_EQ(style, (ScreenshotStyle{false, true, ScreenshotStyle::Background::sunset, "Ombry"}));
}

TEST(IdentityWordsTest, ShortPiecesAndRepeatsAreDropped) {
    // "jo" is too short to keep, and so are the pieces of "Jo Li", which stays whole; the host
    // name adds its part before the first dot.
    auto words = IdentityWords::from({"jo", "Jo Li", "build-01.example.lan", std::nullopt});
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"Jo Li", "build-01", "build-01.example.lan"}));

    words = IdentityWords::from({"alice", "Alice Smith", "alice", "Alice's Laptop"});
    std::sort(words.begin(), words.end());
    // Repeats are compared with their case: "alice" was given twice and appears once, next to
    // "Alice" from the full name. "Alice's Laptop" is not split.
    EXPECT_EQ(words, (std::vector<std::string>{"Alice", "Alice Smith", "Alice's Laptop", "Smith",
                                               "alice"}));
    EXPECT_TRUE(IdentityWords::from({"", "", std::nullopt, std::nullopt}).empty());
}

TEST(IdentityWordsTest, TheCurrentUserAndHostAreAmongTheWords) {
    const auto sources = IdentityWords::currentSources();
    const auto words = IdentityWords::current();
    // A name below the minimum length is left out of the list, so its presence is checked only
    // when it is long enough.
    if (sources.loginName.size() >= IdentityWords::minimumLength) {
        EXPECT_NE(std::find(words.begin(), words.end(), sources.loginName), words.end());
    }
    ASSERT_TRUE(sources.hostName);
    if (sources.hostName->size() >= IdentityWords::minimumLength) {
        EXPECT_NE(std::find(words.begin(), words.end(), *sources.hostName), words.end());
    }
}

}  // namespace
}  // namespace Ombry
