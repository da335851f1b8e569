/*
 * Checks how the configuration keys are spread over titled sections and which of them a search
 * text shows. One test proves that no key is left out or held twice, with one key depending on the
 * active profile. The search tests go through shownFor, which gathers the visible keys of all
 * sections, and the last test covers the titles of single choices.
 */
#include <gtest/gtest.h>

#include "app/profile/AppValidationProfile.h"
#include "app/settings/ConfigurationSection.h"

using Ombry::ConfigurationSection;
using OmbryLibrary::ConfigurationKey;

namespace {

// The shown keys of every section, by section title; sections without keys are left out.
std::map<QString, std::vector<ConfigurationKey>> shownFor(const QString& search) {
    // Comparing maps ignores the order of the sections, but the order of the keys within a section
    // counts.
    std::map<QString, std::vector<ConfigurationKey>> shown;
    for (const auto& section : ConfigurationSection::all()) {
        auto keys = section.visibleKeys(search);
        if (!keys.empty()) shown[section.title] = std::move(keys);
    }
    return shown;
}

}  // namespace

// Every key once, but the inline suggestions' switch only under the isolated QA profile (the one
// place suggestions are drawn): outside it neither the row nor a search shows it.
TEST(ConfigurationSectionTest, SectionsHoldEveryKeyOnce) {
    std::vector<ConfigurationKey> all;
    for (const auto& section : ConfigurationSection::all())
        all.insert(all.end(), section.keys.begin(), section.keys.end());
    const bool profile = Ombry::AppValidationProfile::active() != nullptr;
    EXPECT_EQ(std::count(all.begin(), all.end(), ConfigurationKey::predictionEnabled),
              profile ? 1 : 0);
    // The count includes the inline suggestions' key, so one fewer is expected when no profile is
    // active.
    EXPECT_EQ(all.size(), ConfigurationKey::count - (profile ? 0 : 1));
    if (!profile) {
        EXPECT_TRUE(shownFor(QStringLiteral("Inline command suggestions")).empty());
        EXPECT_TRUE(shownFor(QStringLiteral("prediction.enabled")).empty());
    }
    // adjacent_find compares neighbours only, so equal keys must first be sorted next to each
    // other.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(ConfigurationSectionTest, Search) {
    using Shown = std::map<QString, std::vector<ConfigurationKey>>;
    EXPECT_EQ(shownFor(QStringLiteral("copy")),
              (Shown{{QStringLiteral("Terminal"), {ConfigurationKey::copyOnSelect}}}));
    // Neither case nor accents make a difference to a search.
    EXPECT_EQ(shownFor(QStringLiteral("COPY")), shownFor(QStringLiteral("copy")));
    EXPECT_EQ(shownFor(QStringLiteral("cópy")), shownFor(QStringLiteral("copy")));
    EXPECT_EQ(shownFor(QStringLiteral("history")),
              (Shown{{QStringLiteral("History"),
                      {ConfigurationKey::historyEnabled, ConfigurationKey::historyImport,
                       ConfigurationKey::historyRetention}}}));
    // The dotted name of a setting is searched as well as its visible title.
    EXPECT_EQ(shownFor(QStringLiteral("terminal.option_as_meta")),
              (Shown{{QStringLiteral("Terminal"), {ConfigurationKey::optionAsMeta}}}));
    // A key's spelling in the code is not searched, nor are the titles of a setting's choices.
    EXPECT_TRUE(shownFor(QStringLiteral("remoteClipboardWrites")).empty());
    EXPECT_TRUE(shownFor(QStringLiteral("Both Alt keys")).empty());
    // A search of nothing but white space filters nothing, just like an empty one.
    EXPECT_EQ(shownFor(QStringLiteral("  \n")).size(), 4u);
    EXPECT_EQ(shownFor(QStringLiteral("")).size(), 4u);
}

TEST(ConfigurationSectionTest, ChoiceTitles) {
    EXPECT_EQ(ConfigurationSection::choiceTitle(QStringLiteral("both")),
              QStringLiteral("Both Alt keys"));
    EXPECT_EQ(ConfigurationSection::choiceTitle(QStringLiteral("auto")),
              QStringLiteral("Automatic"));
    // A value without a title of its own is shown as it is.
    EXPECT_EQ(ConfigurationSection::choiceTitle(QStringLiteral("other")), QStringLiteral("other"));
}
