// File paths found around an offset of a row's text, checked against a real temporary tree.
#include <gtest/gtest.h>

#include <fstream>

#include "TermEngine/paths/PathDetector.h"
#include "TermEngine/paths/PathText.h"
#include "TermEngine/tests/links/PtyProgram.h"

namespace TermEngine::Testing {
namespace {

namespace PathDetector = TermEngine::PathDetector;

class PathDetection : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"src", "lib", "My Documents", "home", "dir"}) {
            std::filesystem::create_directories(tree_.path / folder);
        }
        for (const char* file : {"src/main.c", "lib/util.c", "run.sh", "link",
                                 "My Documents/report.txt", "My File.txt", "home/notes.txt"}) {
            std::ofstream(tree_.path / file) << "x";
        }
    }

    // The hit for the text pointed at the first occurrence of `at` (plus `into` units).
    std::optional<PathDetector::Hit> detect(
        const std::u16string& text, const std::u16string& at, std::int64_t into = 0,
        std::optional<std::string> workingDirectory = std::nullopt) {
        if (!workingDirectory) workingDirectory = tree_.path.string();
        const auto offset = static_cast<std::int64_t>(text.find(at)) + into;
        return PathDetector::detect(text, offset, workingDirectory, home(),
                                    PathDetector::defaultFileExists);
    }
    std::string home() const { return (tree_.path / "home").string(); }
    std::string in(const std::string& relative) const { return (tree_.path / relative).string(); }

    TemporaryTree tree_;
};

struct Case {
    std::u16string text;
    std::u16string at;                // pointed at its first unit
    std::optional<std::string> path;  // relative to the tree; none: no hit
    PathDetector::Range range{};
    std::optional<std::int64_t> line{};
    std::optional<std::int64_t> column{};
    bool isDirectory = false;
};

TEST_F(PathDetection, FindsNamesTheWayToolsPrintThem) {
    const Case cases[] = {
        {u"src/main.c:12:5: error", u"main", "src/main.c", {0, 10}, 12, 5},
        {u"see (src/main.c), then", u"src", "src/main.c", {5, 10}},
        {u"--- a/lib/util.c", u"util", "lib/util.c", {4, 12}},
        {u"run.sh*  link@  dir/", u"run", "run.sh", {0, 7}},
        {u"run.sh*  link@  dir/", u"link", "link", {9, 5}},
        {u"run.sh*  link@  dir/", u"dir", "dir", {16, 4}, std::nullopt, std::nullopt, true},
        // Two tokens with one space between them form a span, whichever word is pointed at.
        {u"open My Documents/report.txt now", u"My", "My Documents/report.txt", {5, 23}},
        {u"open My Documents/report.txt now", u"report", "My Documents/report.txt", {5, 23}},
        {u"open My  Documents/report.txt", u"My", std::nullopt},
        {u"cat My\\ File.txt", u"File", "My File.txt", {4, 12}},
        // Line and column in parentheses, also inside punctuation of their own (pointing at the
        // name alone finds it without them).
        {u"src/main.c(12,5) warning", u"12", "src/main.c", {0, 10}, 12, 5},
        {u"at (src/main.c(7)).", u"7", "src/main.c", {4, 10}, 7},
        {u"at (src/main.c(7)).", u"main", "src/main.c", {4, 10}},
        // A number too large for 64 bits is no line; the name still counts.
        {u"src/main.c:99999999999999999999:3", u"src", "src/main.c", {0, 10}, std::nullopt, 3},
        // A colon without digits stays in the name.
        {u"src/main.c: In function", u"src", std::nullopt},
        {u"x . y", u".", std::nullopt},
        {u"x .. y", u"..", std::nullopt},
        {u"file://src/main.c", u"src", std::nullopt},
        {u"a || b", u"||", std::nullopt},
        {u"src/main.c  x", u" ", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string label(c.text.begin(), c.text.end());
        const std::optional<PathDetector::Hit> hit = detect(c.text, c.at);
        ASSERT_EQ(hit.has_value(), c.path.has_value()) << label << (hit ? " -> " + hit->path : "");
        if (!hit) continue;
        EXPECT_EQ(*hit, (PathDetector::Hit{c.range, in(*c.path), c.isDirectory, c.line, c.column}))
            << label;
    }
}

TEST_F(PathDetection, TildeAndWorkingDirectoryDecideWhatRelativeNamesMean) {
    const auto hit = detect(u"cd ~ now", u"~");
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->path, home());
    EXPECT_TRUE(hit->isDirectory);
    EXPECT_EQ(detect(u"vi ~/notes.txt", u"notes")->path, home() + "/notes.txt");
    // Without a working directory only absolute and home-relative names are tried.
    const std::u16string text = u"src/main.c ~/notes.txt";
    std::vector<std::string> asked;
    auto recording = [&](const std::string& path) {
        asked.push_back(path);
        return PathDetector::defaultFileExists(path);
    };
    EXPECT_EQ(PathDetector::detect(text, 0, std::nullopt, home(), recording), std::nullopt);
    for (const std::string& path : asked) EXPECT_TRUE(path.starts_with(home())) << path;
    EXPECT_EQ(PathDetector::detect(text, 12, std::nullopt, home(), recording)->path,
              home() + "/notes.txt");
    const std::string name = in("src/main.c");
    const std::u16string absolute = u"x " + std::u16string(name.begin(), name.end());
    EXPECT_EQ(
        PathDetector::detect(absolute, 3, std::nullopt, home(), PathDetector::defaultFileExists)
            ->path,
        in("src/main.c"));
}

TEST_F(PathDetection, DiffPrefixIsTriedAfterTheNameAsWritten) {
    std::vector<std::string> asked;
    auto recording = [&](const std::string& path) {
        asked.push_back(path);
        return PathDetector::defaultFileExists(path);
    };
    const auto hit =
        PathDetector::detect(u"+++ b/lib/util.c", 6, tree_.path.string(), home(), recording);
    ASSERT_TRUE(hit.has_value());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], in("b/lib/util.c"));
    EXPECT_EQ(asked[1], in("lib/util.c"));
}

TEST_F(PathDetection, HostileRowsAreBoundedAndNothingRuns) {
    // However long and busy the row, one hover checks at most 11 candidates of 3 variants each.
    std::u16string busy;
    for (int i = 0; i < 3000; ++i) busy += u"a$(touch${IFS}pwned);`touch pwned`|x@ ";
    for (const std::int64_t offset :
         {std::int64_t{0}, std::int64_t{50'001}, static_cast<std::int64_t>(busy.size() - 2)}) {
        int checks = 0;
        auto counting = [&](const std::string& path) {
            ++checks;
            return PathDetector::defaultFileExists(path);
        };
        EXPECT_EQ(PathDetector::detect(busy, offset, tree_.path.string(), home(), counting),
                  std::nullopt);
        EXPECT_LE(checks, 33) << offset;
    }
    EXPECT_FALSE(std::filesystem::exists(tree_.path / "pwned"));
    // Out-of-range offsets and names the file system refuses give nothing.
    EXPECT_EQ(detect(u"src", u"src", 3), std::nullopt);
    EXPECT_EQ(PathDetector::detect(u"src", -1, tree_.path.string(), home(),
                                   PathDetector::defaultFileExists),
              std::nullopt);
    EXPECT_EQ(detect(std::u16string(5000, u'a'), u"a"), std::nullopt);
    // A lone surrogate separates like a space.
    std::u16string surrogates = u"src/main.c";
    surrogates.insert(3, 1, char16_t{0xDC00});
    EXPECT_EQ(detect(surrogates, u"main"), std::nullopt);
}

TEST(PathText, JoinsAndStandardizesWithoutTheFileSystem) {
    EXPECT_EQ(TermEngine::PathText::appendingComponent("/w/", "a/b/"), "/w/a/b");
    EXPECT_EQ(TermEngine::PathText::appendingComponent("/", "a"), "/a");
    EXPECT_EQ(TermEngine::PathText::appendingComponent("/w", ""), "/w");
    EXPECT_EQ(TermEngine::PathText::standardized("/w//a/./b/../c/"), "/w/a/c");
    EXPECT_EQ(TermEngine::PathText::standardized("/../.."), "/");
    EXPECT_EQ(TermEngine::PathText::standardized("a/../../b"), "../b");
}

}  // namespace
}  // namespace TermEngine::Testing
