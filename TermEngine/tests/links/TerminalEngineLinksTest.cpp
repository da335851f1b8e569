// Links under a cell of an engine: hyperlinks programs attach (ls --hyperlink on a real
// pseudo-terminal among them), URLs detected in the row, and rows that yield no cells.
#include <gtest/gtest.h>

#include <fstream>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/links/PtyProgram.h"

namespace TermEngine::Testing {
namespace {

using TermEngine::TerminalLink;

std::string hyperlink(const std::string& uri, const std::string& text) {
    return "\x1b]8;;" + uri + "\x1b\\" + text + "\x1b]8;;\x1b\\";
}

class EngineLinks : public EngineFixture {};

TEST_F(EngineLinks, ExplicitLinksSpanTheirCellsToTheRowEdges) {
    // Row 0: a link from column 0; row 1: a link up to the last column (80 columns).
    feed(hyperlink("https://a.example/", "start") + " plain\r\n");
    feed(std::string(70, '.') + hyperlink("file:///tmp/end", "0123456789"));
    EXPECT_EQ(engine_->link(0, 0), (TerminalLink{"https://a.example/", 0, 0, 4, true}));
    EXPECT_EQ(engine_->link(4, 0), (TerminalLink{"https://a.example/", 0, 0, 4, true}));
    EXPECT_EQ(engine_->link(5, 0), std::nullopt);
    EXPECT_EQ(engine_->link(75, 1), (TerminalLink{"file:///tmp/end", 1, 70, 79, true}));
}

TEST_F(EngineLinks, NeighbouringLinksWithOneUriReadAsOneAndAnEmptyUriIsNoLink) {
    feed(hyperlink("https://x/", "ab") + hyperlink("https://x/", "cd") +
         hyperlink("https://y/", "ef") + "\r\n");
    EXPECT_EQ(engine_->link(3, 0), (TerminalLink{"https://x/", 0, 0, 3, true}));
    EXPECT_EQ(engine_->link(4, 0), (TerminalLink{"https://y/", 0, 4, 5, true}));
    // An empty URI falls back to the URL written in the row.
    feed("\x1b]8;;\x1b\\see http://written.example/p\x1b]8;;\x1b\\");
    EXPECT_EQ(engine_->link(6, 1), (TerminalLink{"http://written.example/p", 1, 4, 27, false}));
}

TEST_F(EngineLinks, DetectedUrlColumnsFollowCellsAfterWideAndAstralCharacters) {
    // Two wide characters (two columns each, one code unit each) and an astral emoji (two
    // columns, two code units) before the URL.
    feed("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 https://example.com/p.\r\n");
    const std::optional<TerminalLink> link = engine_->link(10, 0);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(*link, (TerminalLink{"https://example.com/p", 0, 8, 28, false}));
    EXPECT_EQ(engine_->link(29, 0), std::nullopt);
    // The tail column of a wide character belongs to no text and no link.
    EXPECT_EQ(engine_->link(1, 0), std::nullopt);
}

TEST_F(EngineLinks, AWrappedUrlIsDetectedOnlyOnTheRowAsked) {
    feed(std::string(60, ' ') + "https://example.com/" + "continued/on/next");
    const std::optional<TerminalLink> first = engine_->link(65, 0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->url, "https://example.com/");
    EXPECT_EQ(first->endCol, 79);
    // The continuation has no scheme of its own.
    EXPECT_EQ(engine_->link(3, 1), std::nullopt);
}

TEST_F(EngineLinks, OutOfRangeCellsAndFoldedRowsYieldNothing) {
    feed("https://example.com/\r\n");
    EXPECT_EQ(engine_->link(-1, 0), std::nullopt);
    EXPECT_EQ(engine_->link(0, -1), std::nullopt);
    EXPECT_EQ(engine_->link(80, 0), std::nullopt);

    // A folded command's summary row resolves no cell, although its output holds a URL.
    TerminalEngine& engine = *engine_;
    feed("\x1b[2J\x1b[H" + command("curl", "https://folded.example/\r\n" + filler(5), 0) + kPrompt);
    const auto blocks = engine.folds().commandBlocks();
    ASSERT_GE(blocks.size(), 1u);
    engine.folds().toggleFoldAtPromptRow(blocks.front().promptRow);
    ASSERT_TRUE(engine.folds().canFold());
    // The fold view's rows are those of the last frame.
    TermEngine::FrameVisitor sink;
    engine.visitFrame(sink, true);
    bool sawSummary = false;
    for (std::int64_t row = 0; row < 24; ++row) {
        if (!engine.folds().isFoldSummary(row)) continue;
        sawSummary = true;
        for (std::int64_t column = 0; column < 80; ++column)
            EXPECT_EQ(engine.link(column, row), std::nullopt);
    }
    EXPECT_TRUE(sawSummary);
}

TEST_F(EngineLinks, LsHyperlinksReportTheirFilesAndColumns) {
    TemporaryTree tree;
    for (const char* name : {"0\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "plain.c"})
        std::ofstream(tree.path / name) << "x";
    ASSERT_EQ(runOnPty(engine_, {"/bin/ls", "--hyperlink=always", "-m"}, tree.path), 0);
    const std::vector<std::string> lines = engine_->viewportLines();
    ASSERT_EQ(lines.front(), "0\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt, plain.c");

    // "0日本語.txt" fills columns 0-10; ", " follows; "plain.c" is in columns 13-19.
    const std::optional<TerminalLink> wide = engine_->link(3, 0);
    ASSERT_TRUE(wide.has_value());
    EXPECT_TRUE(wide->isExplicit);
    EXPECT_EQ(wide->startCol, 0);
    EXPECT_EQ(wide->endCol, 10);
    EXPECT_TRUE(wide->url.starts_with("file://")) << wide->url;
    EXPECT_TRUE(wide->url.ends_with(tree.path.string() + "/0%e6%97%a5%e6%9c%ac%e8%aa%9e.txt"))
        << wide->url;

    const std::optional<TerminalLink> plain = engine_->link(16, 0);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->startCol, 13);
    EXPECT_EQ(plain->endCol, 19);
    EXPECT_TRUE(plain->url.ends_with(tree.path.string() + "/plain.c")) << plain->url;
    EXPECT_EQ(engine_->link(11, 0), std::nullopt);
}

}  // namespace
}  // namespace TermEngine::Testing
