#include <gtest/gtest.h>

#include "OmbryLibrary/library/CommandLibraryFile.h"
#include "OmbryLibrary/library/SavedCommand.h"
#include "OmbryLibrary/ssh/WholeSecondDate.h"
#include "OmbryLibrary/tests/library/SavedCommandPrinter.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;
using Date = SavedCommand::Date;

const Date now = *parseWholeSecondDate("2026-12-17T10:00:00Z");

SavedCommand sample() {
    SavedCommand command;
    command.id = *VarekAICore::UUID::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    command.title = "Deploy";
    command.commandTemplate = "deploy {{env|dev|prod}}";
    command.details = "notes";
    command.tags = {"ops", "caf\u00e9"};
    command.abbreviation = "dp";
    command.createdAt = *parseWholeSecondDate("2024-05-01T09:30:00Z");
    command.useCount = 7;
    command.lastUsed = *parseWholeSecondDate("2024-05-02T09:30:00Z");
    command.isFavorite = true;
    return command;
}

TEST(SavedCommand, WritesSortedPrettyJSONThatReadsBack) {
    SavedCommand command = sample();
    std::string out;
    command.appendJSON(out, 0);
    EXPECT_EQ(out,
              "{\n"
              "  \"abbreviation\" : \"dp\",\n"
              "  \"createdAt\" : \"2024-05-01T09:30:00Z\",\n"
              "  \"details\" : \"notes\",\n"
              "  \"id\" : \"0F8FAD5B-D9CB-469F-A165-70867728950E\",\n"
              "  \"isFavorite\" : true,\n"
              "  \"isStarter\" : false,\n"
              "  \"lastUsed\" : \"2024-05-02T09:30:00Z\",\n"
              "  \"tags\" : [\n"
              "    \"ops\",\n"
              "    \"caf\u00e9\"\n"
              "  ],\n"
              "  \"template\" : \"deploy {{env|dev|prod}}\",\n"
              "  \"title\" : \"Deploy\",\n"
              "  \"useCount\" : 7\n"
              "}");
    EXPECT_EQ(SavedCommand::fromJSON(Json::parse(out), now), command);
    command.abbreviation.reset();
    command.lastUsed.reset();
    command.tags.clear();
    out.clear();
    command.appendJSON(out, 0);
    EXPECT_EQ(out.find("abbreviation"), std::string::npos);
    EXPECT_EQ(out.find("lastUsed"), std::string::npos);
    EXPECT_NE(out.find("\"tags\" : []"), std::string::npos);
    EXPECT_EQ(SavedCommand::fromJSON(Json::parse(out), now), command);
}

TEST(SavedCommand, DropsFractionsOfASecondWhenWritten) {
    SavedCommand command = sample();
    command.createdAt += std::chrono::milliseconds(750);
    std::string out;
    command.appendJSON(out, 0);
    EXPECT_NE(out.find("\"createdAt\" : \"2024-05-01T09:30:00Z\""), std::string::npos);
}

TEST(SavedCommand, ReadsMissingOptionalKeysAsDefaults) {
    const auto command = SavedCommand::fromJSON(
        Json::parse(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"t","template":"ls",)"
                    R"("details":null,"extra":{"deep":[1,2]}})"),
        now);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->id.text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(command->details, "");
    EXPECT_TRUE(command->tags.empty());
    EXPECT_FALSE(command->abbreviation);
    EXPECT_EQ(command->createdAt, now);
    EXPECT_EQ(command->useCount, 0);
    EXPECT_FALSE(command->lastUsed);
    EXPECT_FALSE(command->isStarter);
    EXPECT_FALSE(command->isFavorite);
}

TEST(SavedCommand, RefusesRecordsItCannotRead) {
    const std::string base =
        R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t","template":"ls")";
    const std::string cases[] = {
        R"({"title":"t","template":"ls"})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","template":"ls"})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t"})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950","title":"t","template":"ls"})",
        R"({"id":"not-a-uuid","title":"t","template":"ls"})",
        R"({"id":7,"title":"t","template":"ls"})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":null,"template":"ls"})",
        "{" + base + R"(,"tags":"ops"})",
        "{" + base + R"(,"tags":["ops",1]})",
        "{" + base + R"(,"useCount":"3"})",
        "{" + base + R"(,"useCount":1.5})",
        "{" + base + R"(,"useCount":18446744073709551615})",
        "{" + base + R"(,"isFavorite":1})",
        "{" + base + R"(,"createdAt":"2024-05-01T09:30:00.5Z"})",
        "{" + base + R"(,"createdAt":"2024-05-01"})",
        "{" + base + R"(,"createdAt":"2024-02-30T09:30:00Z"})",
        "{" + base + R"(,"lastUsed":12345})",
        "{" + base + R"(,"abbreviation":["gs"]})",
        "[" + std::string("1") + "]",
    };
    for (const auto& text : cases)
        EXPECT_FALSE(SavedCommand::fromJSON(Json::parse(text), now)) << text;
    EXPECT_TRUE(SavedCommand::fromJSON(
        Json::parse("{" + base + R"(,"createdAt":"2024-05-01T11:30:00+02:00"})"), now));
}

TEST(SavedCommand, ComparesTextCanonicallyAndHashesAlike) {
    SavedCommand composed = sample();
    SavedCommand decomposed = sample();
    composed.title = "Caf\u00e9";
    decomposed.title = "Cafe\u0301";
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<SavedCommand>{}(composed), std::hash<SavedCommand>{}(decomposed));
    const auto differs = [&](auto change) {
        SavedCommand other = composed;
        change(other);
        return !(other == composed);
    };
    EXPECT_TRUE(differs([](SavedCommand& c) { c.title = "cafe"; }));
    EXPECT_TRUE(differs([](SavedCommand& c) { c.tags = {"caf\u00e9", "ops"}; }));
    EXPECT_TRUE(differs([](SavedCommand& c) { c.abbreviation.reset(); }));
    EXPECT_TRUE(differs([](SavedCommand& c) { c.createdAt += std::chrono::nanoseconds(1); }));
    EXPECT_TRUE(differs([](SavedCommand& c) { c.lastUsed.reset(); }));
    EXPECT_TRUE(differs([](SavedCommand& c) { c.useCount = 8; }));
    EXPECT_TRUE(differs([](SavedCommand& c) { c.isStarter = true; }));
    EXPECT_TRUE(differs([](SavedCommand& c) { c.id = VarekAICore::UUID::random(); }));
}

}  // namespace
}  // namespace OmbryLibrary
