/*
 * Runs EditArguments::parse over a table of command lines and compares the resulting files and
 * wait flag, then checks the refusals. Parsing gets its working directory and its existence check
 * as arguments, so the expected paths are the same on any machine and no case touches the disk.
 * The table covers accepted input and is expanded into one named test for each row. The last test
 * covers input that must end in a ParseError, with both its case and its text.
 */
#include <gtest/gtest.h>

#include <set>

#include "OmbryLibrary/editor/EditArguments.h"

namespace OmbryLibrary {
namespace {

using File = EditArguments::File;

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    // Holds absolute paths, because the parser asks about the resolved path and not about the
    // argument as typed.
    std::set<std::string> existing;
    bool wait;
    std::vector<File> files;
};

class EditArgumentsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(EditArgumentsParse, GivesTheFilesAndWait) {
    const auto& c = GetParam();
    // The lambda captures the row by reference, which is enough as it is only used during this
    // call. A count of 0 or 1 serves as the answer.
    const auto parsed =
        EditArguments::parse(c.arguments, "/home/u/work",
                             [&](const std::string& path) { return c.existing.count(path); });
    EXPECT_EQ(parsed.wait, c.wait);
    EXPECT_EQ(parsed.files, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditArgumentsParse,
    testing::Values(
        ParseCase{"SuffixWinsOverPendingLine",
                  {"-w", "+12", "notes.txt:3"},
                  {},
                  true,
                  {{"/home/u/work/notes.txt", 3, std::nullopt}}},
        ParseCase{
            "PendingLineAppliesToNextFileOnly",
            {"+12", "a", "b"},
            {},
            false,
            {{"/home/u/work/a", 12, std::nullopt}, {"/home/u/work/b", std::nullopt, std::nullopt}}},
        ParseCase{
            "LineAndColumn", {"report:2024:10"}, {}, false, {{"/home/u/work/report", 2024, 10}}},
        ParseCase{"ExistingNameWithColonsIsWhole",
                  {"report:2024:10"},
                  {"/home/u/work/report:2024:10"},
                  false,
                  {{"/home/u/work/report:2024:10", std::nullopt, std::nullopt}}},
        ParseCase{"DoubleDashEndsOptions",
                  {"--", "-w"},
                  {},
                  false,
                  {{"/home/u/work/-w", std::nullopt, std::nullopt}}},
        ParseCase{"WaitAfterFiles",
                  {"a", "--wait"},
                  {},
                  true,
                  {{"/home/u/work/a", std::nullopt, std::nullopt}}},
        ParseCase{"DashAndPlusAloneAreFiles",
                  {"-", "+", "+x"},
                  {},
                  false,
                  {{"/home/u/work/-", std::nullopt, std::nullopt},
                   {"/home/u/work/+", std::nullopt, std::nullopt},
                   {"/home/u/work/+x", std::nullopt, std::nullopt}}},
        ParseCase{
            "SignedNumbersPassThrough", {"+-3", "a:+0:-2"}, {}, false, {{"/home/u/work/a", 0, -2}}},
        ParseCase{"EmptyLastPieceKeepsPath",
                  {"a:3:"},
                  {},
                  false,
                  {{"/home/u/work/a:3:", std::nullopt, std::nullopt}}},
        ParseCase{"EmptySecondLastPieceGivesLineOnly",
                  {"a::7"},
                  {},
                  false,
                  {{"/home/u/work/a:", 7, std::nullopt}}},
        ParseCase{"NonNumberSecondLastGivesLineOnly",
                  {"/x/y:z:9"},
                  {},
                  false,
                  {{"/x/y:z", 9, std::nullopt}}},
        ParseCase{"OverflowingLineIsPartOfName",
                  {"a:99999999999999999999"},
                  {},
                  false,
                  {{"/home/u/work/a:99999999999999999999", std::nullopt, std::nullopt}}},
        ParseCase{
            "PathsAreStandardised",
            {"../x/./y//z", "/a/../../b/"},
            {},
            false,
            {{"/home/u/x/y/z", std::nullopt, std::nullopt}, {"/b", std::nullopt, std::nullopt}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditArgumentsTest, RefusesUnknownOptionsAndMissingFiles) {
    const auto none = [](const std::string&) { return false; };
    struct Refusal {
        std::vector<std::string> arguments;
        EditArguments::ParseError::Case expected;
        std::string text;
    };
    // An option that only starts like a known one is refused, even after a valid file. "-w" and
    // "+5" are accepted as such but name no file, so they end like an empty command line.
    for (const auto& refusal :
         {Refusal{{"-x"}, EditArguments::ParseError::Case::unknownOption, "unknown option -x"},
          Refusal{{"a", "--waits"},
                  EditArguments::ParseError::Case::unknownOption,
                  "unknown option --waits"},
          Refusal{{}, EditArguments::ParseError::Case::noFile, "no file given"},
          Refusal{{"-w"}, EditArguments::ParseError::Case::noFile, "no file given"},
          Refusal{{"+5"}, EditArguments::ParseError::Case::noFile, "no file given"}}) {
        try {
            EditArguments::parse(refusal.arguments, "/w", none);
            ADD_FAILURE() << "no error";
        } catch (const EditArguments::ParseError& error) {
            EXPECT_EQ(error.failureCase(), refusal.expected);
            EXPECT_EQ(std::string(error.what()), refusal.text);
        }
    }
}

}  // namespace
}  // namespace OmbryLibrary
