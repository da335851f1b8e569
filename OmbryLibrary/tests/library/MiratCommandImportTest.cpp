#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OmbryLibrary/library/MiratCommandImport.h"

namespace OmbryLibrary {
namespace {

using Case = MiratCommandImport::FailureCase;
using Json = nlohmann::json;

constexpr const char* id = "0F8FAD5B-D9CB-469F-A165-70867728950E";

Json envelope(const std::string& name, const std::string& content) {
    return {
        {"schema", "com.vareklab.mirat.command-snippets"},
        {"version", 2},
        {"templateSyntax", "mirat-basic-v1"},
        {"commands",
         Json::array({{{"id", id}, {"name", name}, {"content", content}, {"kind", "command"}}})}};
}

std::optional<Case> failureOf(const std::string& data) {
    try {
        MiratCommandImport imported(data);
        return std::nullopt;
    } catch (const MiratCommandImport::Failure& failure) {
        return failure.failureCase();
    }
}

std::optional<Case> failureOfContent(const std::string& content) {
    return failureOf(envelope("Name", content).dump());
}

TEST(MiratCommandImport, ImportsOneCommandUnchanged) {
    const MiratCommandImport imported(
        envelope(" Deploy ", "echo {field:Name} {choice:Env|dev|prod}").dump());
    EXPECT_EQ(imported.id.text(), id);
    EXPECT_EQ(imported.title, " Deploy ");
    EXPECT_EQ(imported.commandTemplate, "echo {field:Name} {choice:Env|dev|prod}");
    EXPECT_FALSE(failureOfContent("ls -la"));
    EXPECT_FALSE(failureOfContent("{field:Name} and {field:Name}"));
    EXPECT_FALSE(failureOfContent("{choice:Env|dev|prod} {choice:Env|dev|prod}"));
    EXPECT_FALSE(failureOfContent("ls {dates} {Clipboard} {unknown}"));
}

TEST(MiratCommandImport, RefusesEachFailureInOrderWithItsText) {
    const auto texts = std::map<Case, std::string>{
        {Case::invalidFile, "The selected file is not a valid Mirat command export."},
        {Case::unsupportedFormat,
         "Choose a file produced by Mirat\u2019s Export as Terminal Command action."},
        {Case::unsupportedTemplate, "The command contains a fill-in that Ombry cannot import."},
        {Case::secretLiteral, "The command appears to contain a saved secret."},
    };
    for (const auto& [failureCase, text] : texts)
        EXPECT_STREQ(MiratCommandImport::Failure(failureCase).what(), text.c_str());

    Json versionText = envelope("Name", "ls");
    versionText["version"] = "2";
    Json versionMissing = envelope("Name", "ls");
    versionMissing.erase("version");
    Json versionNull = envelope("Name", "ls");
    versionNull["version"] = nullptr;
    Json versionThree = envelope("Name", "ls");
    versionThree["version"] = 3;
    Json twoRows = envelope("Name", "ls");
    twoRows["commands"].push_back(twoRows["commands"][0]);
    Json noRows = envelope("Name", "ls");
    noRows["commands"] = Json::array();
    Json capitalKind = envelope("Name", "ls");
    capitalKind["commands"][0]["kind"] = "Command";
    Json badSecondRow = twoRows;
    badSecondRow["commands"][1].erase("content");
    Json badID = envelope("Name", "{clipboard}");
    badID["commands"][0]["id"] = "not-a-uuid";
    Json otherSchema = envelope("Name", "ls");
    otherSchema["schema"] = "com.vareklab.mirat.other";
    Json commandsObject = envelope("Name", "ls");
    commandsObject["commands"] = Json::object();

    const std::pair<std::string, std::optional<Case>> cases[] = {
        {"", Case::invalidFile},
        {"{\"schema\":\"\xff\"}", Case::invalidFile},
        {"{not json", Case::invalidFile},
        {versionText.dump(), Case::invalidFile},
        {versionMissing.dump(), Case::unsupportedFormat},
        {versionNull.dump(), Case::unsupportedFormat},
        {versionThree.dump(), Case::unsupportedFormat},
        {otherSchema.dump(), Case::unsupportedFormat},
        {twoRows.dump(), Case::unsupportedFormat},
        {noRows.dump(), Case::unsupportedFormat},
        {capitalKind.dump(), Case::unsupportedFormat},
        {badSecondRow.dump(), Case::invalidFile},
        {commandsObject.dump(), Case::invalidFile},
        // The identifier is tested before the template.
        {badID.dump(), Case::invalidFile},
        {envelope(std::string(256, 'n'), "ls").dump(), std::nullopt},
        {envelope(std::string(257, 'n'), "ls").dump(), Case::invalidFile},
        {envelope("   ", "ls").dump(), Case::invalidFile},
        {envelope("a\tb", "ls").dump(), Case::invalidFile},
        {envelope("a\u200bb", "ls").dump(), Case::invalidFile},
        // A bad content line is invalidFile, not unsupportedTemplate.
        {envelope("Name", "ls\n{clipboard}").dump(), Case::invalidFile},
        {envelope("Name", "ls\t-la").dump(), Case::invalidFile},
        {envelope("Name", "ls \u202e-la").dump(), Case::invalidFile},
        {envelope("Name", "ls \u2028").dump(), Case::invalidFile},
        {envelope("Name", std::string(4097, 'x')).dump(), Case::invalidFile},
        {envelope("Name", "{field:Name}").dump(), std::nullopt},
        {envelope("curl -H 'Authorization: Bearer abcdefghijklmnopqrstuvwxyz012345'", "ls").dump(),
         Case::secretLiteral},
        {envelope("Name", "mysql --password=hunter2secret {field:db}").dump(), Case::secretLiteral},
    };
    for (const auto& [data, expected] : cases) EXPECT_EQ(failureOf(data), expected) << data;
}

TEST(MiratCommandImport, AcceptsOnlyFillInsTheLibraryReadsAlike) {
    std::string fifty, fiftyOne;
    for (int i = 0; i < 50; ++i) fifty += "{field:N" + std::to_string(i) + "} ";
    fiftyOne = fifty + "{field:N50}";
    const std::pair<std::string, bool> cases[] = {
        {"echo {field:Name}", true},
        {fifty, true},
        {fiftyOne, false},
        {"echo {{name}}", false},
        {"echo }}{{", false},
        {"echo {clipboard}", false},
        {"echo {date:short}", false},
        {"echo {if:x}", false},
        {"{field: Name}", false},
        {"{field:Name }", false},
        {"{choice:Env|dev||prod}", false},
        {"{choice:Env|dev| prod}", false},
        {"{field:Name|x}", false},
        {"{choice:Env}", false},
        {"{field:Name", false},
        {"{field:}", false},
        {"{field:Na{me}", false},
        {"{choice:Env|dev|prod} {choice:Env|prod|dev}", false},
        {"{field:Env} {choice:Env|dev}", false},
        {"{field:" + std::string(100, 'n') + "}", true},
        {"{field:" + std::string(101, 'n') + "}", false},
        // "E|" and 199 characters outside the basic plane are 400 UTF-16 units: the body limit.
        {"{choice:E|" +
             [] {
                 std::string s;
                 for (int i = 0; i < 200; ++i) s += "\U0001F600";
                 return s;
             }() +
             "}",
         false},
        {"{choice:E|" +
             [] {
                 std::string s;
                 for (int i = 0; i < 199; ++i) s += "\U0001F600";
                 return s;
             }() +
             "}",
         true},
        // A name the library would read as a different field.
        {"{field:a\u00a0}", false},
        {"{field:caf\u00e9} {field:cafe\u0301}", false},
    };
    for (const auto& [content, accepted] : cases)
        EXPECT_EQ(failureOfContent(content),
                  accepted ? std::nullopt : std::optional(Case::unsupportedTemplate))
            << content;
}

TEST(MiratCommandImport, RefusesOversizedAndMalformedFilesWithoutHanging) {
    // Exactly the limit is decoded; one byte more is refused unread.
    std::string padded = envelope("Name", "ls").dump();
    padded.insert(padded.size() - 1,
                  std::string(MiratCommandImport::maximumFileBytes - padded.size(), ' '));
    ASSERT_EQ(padded.size(), MiratCommandImport::maximumFileBytes);
    EXPECT_EQ(failureOf(padded), std::nullopt);
    EXPECT_EQ(failureOf(padded + " "), Case::invalidFile);
    EXPECT_EQ(failureOf(std::string(100'000'000, '[')), Case::invalidFile);
    EXPECT_EQ(failureOf(std::string(16'000, '[')), Case::invalidFile);
    EXPECT_EQ(failureOf(std::string(8'000, '[') + std::string(8'000, ']')), Case::invalidFile);
    EXPECT_EQ(failureOf(std::string("{\"schema\":\"x\"}\0", 15)), Case::invalidFile);
    EXPECT_EQ(failureOf("[]"), Case::invalidFile);
    EXPECT_EQ(failureOf("{}"), Case::unsupportedFormat);
}

}  // namespace
}  // namespace OmbryLibrary
