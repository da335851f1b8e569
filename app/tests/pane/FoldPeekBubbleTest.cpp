// The fold peek bubble's body and footer texts.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/pane/FoldPeekBubble.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;
using Peek = FoldPeekBubble::Peek;

namespace {

// Builds a peek whose line total always agrees with its parts: one head line, one tail line and
// 1494 hidden ones make 1496. The sizes come from the peek's own lists because the parameters have
// been moved from by then.
Peek peekOf(std::vector<std::string> head, std::vector<std::string> tail, std::int64_t hidden,
            std::optional<TermEngine::CommandOutcome> outcome = std::nullopt) {
    Peek peek;
    peek.command = "make";
    peek.head = std::move(head);
    peek.tail = std::move(tail);
    peek.hiddenLines = hidden;
    peek.totalLines = static_cast<std::int64_t>(peek.head.size() + peek.tail.size()) + hidden;
    peek.outcome = outcome;
    return peek;
}

}  // namespace

TEST(FoldPeekBubble, BodyShowsHeadHiddenCountAndTail) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Row {
        Peek peek;
        QStringList lines;
    };
    // These two sit on either side of the width limit: 90 characters stay whole, while 91 are cut
    // to 89 plus an ellipsis, which is 90 again.
    const std::string ninety(90, 'a');
    const std::string ninetyOne(91, 'b');
    const std::vector<Row> rows{
        {peekOf({"1", "2", "3"}, {"4", "5", "6"}, 0), {"1", "2", "3", "4", "5", "6"}},
        {peekOf({"1", "2", "3"}, {"1499", "1500"}, 1),
         {"1", "2", "3", QStringLiteral("\u22ef 1 more line"), "1499", "1500"}},
        {peekOf({"1"}, {"500"}, 1494), {"1", QStringLiteral("\u22ef 1,494 more lines"), "500"}},
        {peekOf({ninety}, {ninetyOne}, 0),
         {QString::fromStdString(ninety),
          QString::fromStdString(std::string(89, 'b')) + QStringLiteral("\u2026")}},
    };
    // The middle line appears only when something is hidden, and it reads "line" for one and
    // "lines" for more.
    for (const auto& row : rows) EXPECT_EQ(FoldPeekBubble::bodyLines(row.peek), row.lines);
    QLocale::setDefault(QLocale::system());
}

TEST(FoldPeekBubble, FooterNamesLinesOutcomeDurationAndAutomaticFolding) {
    // The bubbles built further down are widgets and need the application to exist first.
    Ombry::Testing::qtApp();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TermEngine::CommandOutcome failed{130, 2.5, false, true};
    TermEngine::CommandOutcome succeeded{0, std::nullopt, false, false};
    // Without an outcome the footer is the line count alone.
    EXPECT_EQ(FoldPeekBubble::footerParts(peekOf({"only"}, {}, 0)), QStringList{"1 line"});
    EXPECT_EQ(FoldPeekBubble::footerParts(peekOf({"a"}, {"b"}, 0, succeeded)),
              (QStringList{"2 lines", "succeeded"}));
    // One head line, one tail line and two hidden ones give "4 lines". The third part, the
    // duration, has no expected text here; only its place is fixed by the count of four.
    const QStringList parts = FoldPeekBubble::footerParts(peekOf({"a"}, {"b"}, 2, failed));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "4 lines");
    EXPECT_EQ(parts[1], "failed (exit 130)");
    EXPECT_EQ(parts[3], "folded automatically");

    FoldPeekBubble red(peekOf({"a"}, {"b"}, 2, failed));
    EXPECT_TRUE(red.footerShowsFailure());
    EXPECT_EQ(red.footerText(), parts.join(QStringLiteral(" \u00b7 ")));
    FoldPeekBubble plain(peekOf({"a"}, {}, 0));
    EXPECT_FALSE(plain.footerShowsFailure());
    // The spoken name joins the command, the footer and the body.
    EXPECT_EQ(plain.accessibleName(), "Folded output of make. 1 line. a");
    QLocale::setDefault(QLocale::system());
}
