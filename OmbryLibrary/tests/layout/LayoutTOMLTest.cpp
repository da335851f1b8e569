/*
 * Checks the TOML form of layouts: the exact text written, the rules applied when reading and the
 * sentence given for each broken rule. In a file the tree is flat: each split or pane names its
 * place by a path, where 0 is the first child, 1 the second and the empty path the root. Most
 * tests encode or decode text in memory. The last one has Python's tomllib read the written files
 * and rebuilds the layouts from that, so a mistake shared by writer and reader would still show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "OmbryLibrary/layout/LayoutTOML.h"
#include "OmbryLibrary/tests/layout/LayoutTestSpecs.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using namespace OmbryLibrary;
using OmbryLibrary::Testing::balancedLayout;
using OmbryLibrary::Testing::PaneShape;
using OmbryLibrary::Testing::paneWithID;
using OmbryLibrary::Testing::workLayout;

namespace {

const std::string header = std::string(LayoutTOML::headerLine) + "\n";

// Turns a decode into text that can be compared. A successful read gives "(read)", which equals
// none of the sentences, so a rule that fails to fire shows up clearly in the test output.
std::string failureOf(const std::string& text) {
    try {
        LayoutTOML::decode(text);
    } catch (const LayoutTOML::Failure& failure) {
        return failure.what();
    }
    return "(read)";
}

// The frame shared by the sentences about invalid content; size and version errors have wording of
// their own.
std::string invalid(const std::string& detail) {
    return "The layout file is not valid: " + detail + ".";
}

// A chain of `depth` splits down the first children, each second child a pane.
std::string chain(int depth) {
    // Depth 2 gives splits at "" and "0" and panes at "1", "01" and "00". The panes have no id,
    // which the reader allows.
    std::string text = "name = \"deep\"\n";
    std::string path;
    for (int i = 0; i < depth; ++i) {
        text += "[[split]]\npath = \"" + path + "\"\naxis = \"vertical\"\nratio = 0.5\n";
        text += "[[pane]]\npath = \"" + path + "1\"\n";
        path += '0';
    }
    return text + "[[pane]]\npath = \"" + path + "\"\n";
}

// The layout python's tomllib reads from each file: the tree rebuilt from the tables' paths.
std::vector<LayoutSpec> readWithTomllib(const std::vector<std::filesystem::path>& files) {
    // The script takes the files as arguments and is expected to print one JSON document per line,
    // in the order of the files.
    std::string command = "python3 '" + std::string(OMBRY_LAYOUT_SUPPORT) + "/read_layouts.py'";
    for (const auto& file : files) command += " '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    // Closing waits for Python and returns its status, so a missing interpreter or a failed script
    // is reported here.
    EXPECT_EQ(::pclose(pipe), 0);
    std::vector<LayoutSpec> specs;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto document = nlohmann::json::parse(line);
        // Splits and panes go into one map by path, because a child path does not tell which kind
        // it leads to.
        std::map<std::string, nlohmann::json> nodes;
        for (const auto& key : {"split", "pane"})
            if (document.contains(key))
                for (const auto& table : document[key]) nodes[table["path"]] = table;
        // Held in a std::function so that the lambda can call itself by name.
        std::function<PaneShape(const std::string&)> build = [&](const std::string& path) {
            // A child that was not written makes this lookup throw, so an incomplete tree cannot
            // pass.
            const auto& table = nodes.at(path);
            // A split has an axis and a pane has none. Children are found by adding 0 or 1 to the
            // parent's path.
            if (table.contains("axis"))
                return PaneShape::split(*layoutAxisFromRawValue(table["axis"].get<std::string>()),
                                        table["ratio"].get<double>(), build(path + "0"),
                                        build(path + "1"));
            PaneSpec pane = paneWithID(table["id"]);
            // An absent key becomes an empty optional and not an empty string, which would compare
            // as different.
            auto text = [&](const char* key) -> std::optional<std::string> {
                if (!table.contains(key)) return std::nullopt;
                return table[key].get<std::string>();
            };
            pane.name = text("name");
            if (auto color = text("color")) pane.color = paneColorFromRawValue(*color);
            pane.directory = text("directory");
            pane.command = text("command");
            // The key may be left out, and that means false.
            pane.runCommand = table.value("run_command", false);
            pane.host = text("host");
            pane.profile = text("profile");
            return PaneShape::leaf(pane);
        };
        std::optional<int> shortcut;
        if (document.contains("shortcut")) shortcut = document["shortcut"].get<int>();
        specs.emplace_back(
            document["name"].get<std::string>(), shortcut,
            *LayoutSpec::openTargetFromRawValue(document["open_in"].get<std::string>()), build(""));
        // The constructor takes no version, so the one read from the file is set afterwards.
        // Otherwise the comparison would see the default.
        specs.back().version = document["version"].get<int>();
    }
    return specs;
}

}  // namespace

TEST(LayoutTOMLTest, WritesTheWorkExampleByteForByteAndReadsItBack) {
    // Fixes the order of keys and tables as well as the values. Fields without a value have no
    // line: pane B has an id and a colour but no name or command.
    const std::string expected = header +
                                 "version = 1\n"
                                 "name = \"Work\"\n"
                                 "shortcut = 2\n"
                                 "open_in = \"new-tab\"\n"
                                 "\n[[split]]\npath = \"\"\naxis = \"horizontal\"\nratio = 0.5\n"
                                 "\n[[pane]]\npath = \"0\"\nid = \"A\"\nname = \"Editor\"\n"
                                 "command = \"vim\"\nrun_command = true\n"
                                 "\n[[pane]]\npath = \"1\"\nid = \"B\"\ncolor = \"green\"\n";
    EXPECT_EQ(LayoutTOML::encode(workLayout()), expected);
    EXPECT_EQ(LayoutTOML::decode(expected), workLayout());
    // Writing a layout that was just read must not change the file.
    EXPECT_EQ(LayoutTOML::encode(LayoutTOML::decode(expected)), expected);
}

TEST(LayoutTOMLTest, RatiosAreRoundedToFourDecimalsAndKeptInsideTheOpenRange) {
    // Rounding can land on an end of the range, which the reader refuses: 0.00001 would become 0
    // and 0.99995 would become 1, so they are held at 0.0001 and 0.9999. Trailing zeros are
    // dropped, so a half is "0.5".
    const std::pair<double, const char*> cases[] = {
        {1.0 / 3.0, "0.3333"},
        {0.66666, "0.6667"},
        {0.5, "0.5"},
        {0.00005, "0.0001"},
        {0.00001, "0.0001"},
        {0.99999, "0.9999"},
        {0.99995, "0.9999"},
        {0.12345, "0.1235"},
        {std::numeric_limits<double>::denorm_min(), "0.0001"}};
    for (const auto& [ratio, text] : cases)
        EXPECT_EQ(LayoutTOML::formatRatio(ratio), text) << ratio;
}

TEST(LayoutTOMLTest, QuotesEscapesAndReadsThemBack) {
    // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
    // and the e is one.
    const std::string name =
        "a\"b\\c\td\x01"
        "e\x7f\n\r ünï";
    EXPECT_EQ(LayoutTOML::quoted(name), "\"a\\\"b\\\\c\\td\\u0001e\\u007F\\n\\r ünï\"");
    auto spec = balancedLayout(name, 1);
    EXPECT_EQ(LayoutTOML::decode(LayoutTOML::encode(spec)).name, name);
}

TEST(LayoutTOMLTest, DefaultsAndLimits) {
    // Version, open_in and the pane's optional keys may be missing. The name may be empty but its
    // key must be there.
    auto minimal = LayoutTOML::decode("name = \"\"\n[[pane]]\npath = \"\"\nid = \"x\"\n");
    EXPECT_EQ(minimal.version, 1);
    EXPECT_EQ(minimal.openIn, LayoutSpec::OpenTarget::newTab);
    EXPECT_EQ(minimal.root, PaneShape::leaf(paneWithID("x")));
    std::string exact = "name = \"n\"\n[[pane]]\npath = \"\"\n#";
    // The # starts a TOML comment, so the padding changes the size and nothing else. The file then
    // has exactly the largest size allowed, and one more byte is refused.
    exact += std::string(LayoutTOML::maximumFileSize - exact.size(), 'x');
    EXPECT_NO_THROW(LayoutTOML::decode(exact));
    EXPECT_EQ(failureOf(exact + "x"), "The layout file is larger than 64 KB.");
    // Sixteen nested splits are the most allowed.
    EXPECT_NO_THROW(LayoutTOML::decode(chain(16)));
    EXPECT_EQ(failureOf(chain(17)), invalid("too deep"));
    auto generated = LayoutTOML::decode(
        "name = \"n\"\n[[split]]\npath = \"\"\naxis = \"vertical\"\n"
        "ratio = 0.5\n[[pane]]\npath = \"0\"\n[[pane]]\npath = \"1\"\n");
    const auto panes = generated.panes();
    // Panes without an id get a new one each, in the 36-character UUID form: 32 hex digits and 4
    // hyphens.
    EXPECT_NE(panes[0].id, panes[1].id);
    EXPECT_EQ(panes[0].id.size(), 36u);
    EXPECT_EQ(panes[0].id.find_first_of("abcdef"), std::string::npos);  // upper case
}

TEST(LayoutTOMLTest, EachRuleGivesItsSentence) {
    // A valid split with two panes. Cases append one more table to it, so that table is what
    // breaks the rule.
    const std::string two =
        "[[split]]\npath = \"\"\naxis = \"horizontal\"\nratio = 0.5\n"
        "[[pane]]\npath = \"0\"\n[[pane]]\npath = \"1\"\n";
    // These paths, "0", "00" and so on, do not form a tree and also go too deep. The sentence
    // about the number of panes shows that the count is checked first.
    std::string sixtyFive = "name = \"n\"\n";
    for (int i = 0; i < 65; ++i)
        sixtyFive += "[[pane]]\npath = \"" + std::string(i + 1, '0') + "\"\n";
    // Each text breaks a rule and must give the sentence beside it. A missing pane key is
    // unreadable, while an empty pane array is a wrong count. A bad or repeated path is named in
    // the sentence, so for the root nothing follows "split path", whereas a missing root is called
    // "root". Path "11" after the valid pair cannot be reached, because "1" is a pane and has no
    // children.
    const std::pair<std::string, std::string> cases[] = {
        {"name = ", invalid("unreadable TOML")},
        {"[[pane]]\npath = \"\"\n", invalid("unreadable TOML")},  // no name
        {"name = \"n\"\n", invalid("unreadable TOML")},           // no panes
        {"name = 3\n[[pane]]\npath = \"\"\n", invalid("unreadable TOML")},
        {"name = \"n\"\n[[pane]]\npath = \"\"\nrun_command = \"yes\"\n",
         invalid("unreadable TOML")},
        {"name = \"n\"\nversion = 2\n[[pane]]\npath = \"\"\n", "This layout needs a newer Ombry."},
        {"name = \"n\"\npane = []\n", invalid("1 to 64 panes")},
        {sixtyFive, invalid("1 to 64 panes")},
        {"name = \"n\"\nshortcut = 0\n[[pane]]\npath = \"\"\n", invalid("shortcut must be 1–9")},
        {"name = \"n\"\nshortcut = 10\n[[pane]]\npath = \"\"\n", invalid("shortcut must be 1–9")},
        {"name = \"n\"\nopen_in = \"New-Tab\"\n[[pane]]\npath = \"\"\n", invalid("open_in")},
        {"name = \"n\"\n[[split]]\npath = \"2\"\naxis = \"vertical\"\nratio = 0.5\n[[pane]]\npath "
         "= \"\"\n",
         invalid("split path 2")},
        {"name = \"n\"\n" + two + "[[split]]\npath = \"\"\naxis = \"vertical\"\nratio = 0.5\n",
         invalid("split path ")},
        {"name = \"n\"\n[[pane]]\npath = \"2\"\n", invalid("pane path 2")},
        {"name = \"n\"\n" + two + "[[pane]]\npath = \"0\"\n", invalid("pane path 0")},
        {"name = \"n\"\n[[split]]\npath = \"\"\naxis = \"vertical\"\nratio = 0.5\n[[pane]]\npath = "
         "\"0\"\n",
         invalid("missing node 1")},
        {"name = \"n\"\n[[pane]]\npath = \"1\"\n", invalid("missing node root")},
        {"name = \"n\"\n" + two + "[[pane]]\npath = \"11\"\n", invalid("unreachable nodes")},
        {"name = \"n\"\n[[pane]]\npath = \"\"\ncolor = \"Red\"\n", invalid("colour Red")},
        {"name = \"n\"\n[[split]]\npath = \"\"\naxis = \"diagonal\"\nratio = 0.5\n[[pane]]\npath = "
         "\"0\"\n"
         "[[pane]]\npath = \"1\"\n",
         invalid("axis diagonal")},
        {"name = \"n\"\n" + two + "[[pane]]\npath = \"x\"\n", invalid("pane path x")},
    };
    for (const auto& [text, sentence] : cases) EXPECT_EQ(failureOf(text), sentence) << text;
    // nan and inf are valid TOML floats, so it is the range check that has to refuse them. The
    // integer 1 gets the same sentence as 1.0.
    for (const char* ratio : {"1.0", "0.0", "nan", "-0.5", "inf", "1"}) {
        std::string text = "name = \"n\"\n[[split]]\npath = \"\"\naxis = \"vertical\"\nratio = ";
        text += ratio;
        text += "\n[[pane]]\npath = \"0\"\n[[pane]]\npath = \"1\"\n";
        EXPECT_EQ(failureOf(text), invalid("ratio")) << ratio;
    }
    // Ids equal after canonical composition are the same id.
    EXPECT_EQ(
        failureOf(
            "name = \"n\"\n[[split]]\npath = \"\"\naxis = \"vertical\"\nratio = 0.5\n"
            "[[pane]]\npath = \"0\"\nid = \"\u00E9\"\n[[pane]]\npath = \"1\"\nid = \"e\u0301\"\n"),
        invalid("duplicate pane id"));
}

TEST(LayoutTOMLTest, EveryWrittenFileReadsTheSameInPythonTomllib) {
    OmbryLibrary::Testing::TemporaryFolder folder;
    // Fills the optional text fields, with a quote, a backslash, a tab, a control character, a
    // newline and non-ASCII letters among them, so that escaping is tested against another parser.
    PaneSpec full = paneWithID("ful\"l\\");
    full.name = "tab\there\x01";
    full.color = PaneColor::purple;
    full.directory = "/tmp/a b";
    full.command = "echo 'hi'\n";
    full.host = "host.example";
    full.profile = "ünï";
    PaneSpec bare = paneWithID("bare");
    // A command without run_command, which must come back as false.
    bare.command = "ls";
    // Covers the extremes: 64 panes with shortcut 9, and a single pane under an empty name. The
    // ratios 0.1234 and 0.0001 already have four decimals; 0.12345 would come back as 0.1235 and
    // not compare equal.
    std::vector<LayoutSpec> specs = {
        workLayout(), balancedLayout("Column", 64, 9), balancedLayout("", 1),
        LayoutSpec(
            "Mixed", std::nullopt, LayoutSpec::OpenTarget::replaceTab,
            PaneShape::split(LayoutAxis::vertical, 0.1234, PaneShape::leaf(full),
                             PaneShape::split(LayoutAxis::horizontal, 0.0001, PaneShape::leaf(bare),
                                              PaneShape::leaf(paneWithID("c")))))};
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        files.push_back(folder.path / (std::to_string(i) + ".toml"));
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Python is started.
        std::ofstream(files.back(), std::ios::binary) << LayoutTOML::encode(specs[i]);
    }
    const auto read = readWithTomllib(files);
    // Must hold before the loop, which indexes both lists.
    ASSERT_EQ(read.size(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(read[i], specs[i]) << i;
        // The same layouts through the library's own reader, so both readers have to agree with
        // the original.
        EXPECT_EQ(LayoutTOML::decode(LayoutTOML::encode(specs[i])), specs[i]) << i;
    }
}
