/*
 * Checks how an Explanation turns into the bubble's rows, labels, colours and button. rowTexts
 * gives the rows as plain strings without a bubble, while the other tests build one and look up
 * its child labels by object name. No bubble is ever shown on screen, so the checks read widget
 * properties and the fitting size.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <vector>

#include "app/ai/ExplainBubble.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

using Explanation = ExplainBubble::Explanation;
using Kind = Explanation::Kind;

// The second character asks for the plain text form of the sign before it, so the expected row
// must contain both.
const QString warning = QStringLiteral("\u26a0\ufe0e ");

// Searches all descendants and gives null when none has the name. The label stays owned by the
// bubble.
QLabel* labelNamed(const ExplainBubble& bubble, const char* name) {
    return bubble.findChild<QLabel*>(QString::fromLatin1(name));
}

// Reads the palette role QLabel draws its text with, so the bubble has to set its colours there
// for these checks to hold.
QColor colourOf(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Summary or flag rows come first and the man page last. The number ending each explanation is the
// command's option count, and it picks the wording for unknown flags: with 120 options, -q gets
// its own typo row; with 0, -a and -b share one warning.
TEST(ExplainBubbleTest, RowsFollowTheExplanation) {
    Testing::qtApp();
    struct Case {
        const char* name;
        Explanation explanation;
        QStringList rows;
    };
    const std::vector<Case> cases{
        {"a command with a page",
         {"ls", "ls - list directory contents", Kind::command, {}, 60},
         {"ls - list directory contents", "man ls"}},
        {"a flag with one undocumented option",
         {"tar", std::nullopt, Kind::flag, {{"-x", "extract files"}, {"-q", std::nullopt}}, 120},
         {"-x\textract files", "-q\tNot an option of tar \u2014 typo?", "man tar"}},
        {"a flag of a command without options",
         {"frob", std::nullopt, Kind::flag, {{"-a", std::nullopt}, {"-b", std::nullopt}}, 0},
         {warning + "frob documents no options \u2014 is it the command you meant?", "man frob"}},
        {"an argument with the command's summary",
         {"cat", "cat - concatenate files", Kind::argument, {}, 10},
         {"cat - concatenate files", "man cat"}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ExplainBubble::rowTexts(test.explanation), test.rows) << test.name;
}

TEST(ExplainBubbleTest, UnknownOptionsAreOrangeAndTheSummaryWeightFollowsTheKind) {
    Testing::qtApp();
    const ExplainBubble flag(Explanation{
        "tar", std::nullopt, Kind::flag, {{"-x", "extract"}, {"-q", std::nullopt}}, 120});
    const auto names = flag.findChildren<QLabel*>(QStringLiteral("flagName"));
    const auto texts = flag.findChildren<QLabel*>(QStringLiteral("flagText"));
    // Stops the test before the lists are indexed. The indexes below expect the labels in the
    // order of the flags.
    ASSERT_EQ(names.size(), 2);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(colourOf(names[0]), ExplainBubble::primaryColor());
    EXPECT_EQ(colourOf(names[1]), ExplainBubble::warningColor());
    EXPECT_EQ(colourOf(texts[1]), ExplainBubble::warningColor());
    EXPECT_EQ(texts[1]->text(), QStringLiteral("Not an option of tar \u2014 typo?"));
    // The accessible name leaves the meaning of an unknown option empty instead of repeating the
    // warning text.
    EXPECT_EQ(flag.accessibleName(), QStringLiteral("-x: extract. -q: "));

    const ExplainBubble command(Explanation{"ls", "ls - list", Kind::command, {}, 3});
    EXPECT_EQ(labelNamed(command, "summary")->font().weight(), QFont::DemiBold);
    EXPECT_EQ(colourOf(labelNamed(command, "summary")), ExplainBubble::primaryColor());
    const ExplainBubble argument(Explanation{"ls", "ls - list", Kind::argument, {}, 3});
    EXPECT_EQ(labelNamed(argument, "summary")->font().weight(), QFont::Normal);
    EXPECT_EQ(colourOf(labelNamed(argument, "summary")), ExplainBubble::secondaryColor());
    EXPECT_EQ(labelNamed(argument, "footer")->text(), QStringLiteral("man ls"));
}

TEST(ExplainBubbleTest, TheButtonShowsOnlyWithAnActionAndRunsIt) {
    Testing::qtApp();
    ExplainBubble bubble(Explanation{"ls", "ls - list", Kind::command, {}, 61});
    // isVisible() would be false for every child of an unshown bubble; isHidden() tells whether
    // the button itself is hidden.
    EXPECT_TRUE(bubble.allButton()->isHidden());
    EXPECT_EQ(bubble.allButton()->text(), QStringLiteral("All 61 options\u2026"));
    bubble.showAll();  // no action: nothing
    int runs = 0;
    bubble.enableShowAll([&] { ++runs; });
    EXPECT_FALSE(bubble.allButton()->isHidden());
    // click() does nothing on a disabled button, so one run also proves that the button is
    // enabled.
    bubble.allButton()->click();
    EXPECT_EQ(runs, 1);
}

TEST(ExplainBubbleTest, LongTextsWrapWithinTheBubblesWidth) {
    Testing::qtApp();
    std::string meaning;
    for (int index = 0; index < 2000; ++index) meaning += "word ";
    const ExplainBubble bubble(Explanation{"tar", std::nullopt, Kind::flag, {{"-x", meaning}}, 1});
    const QSize size = bubble.fittingSize();
    EXPECT_LE(size.width(), ExplainBubble::maximumWidth);
    // The text is 10,000 characters long. A height over 100 shows that it wrapped onto many lines
    // rather than being cut to one, without depending on exact font metrics.
    EXPECT_GT(size.height(), 100);
}

}  // namespace
}  // namespace Ombry
