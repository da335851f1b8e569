/*
 * Checks the header that names a command above its output: its title, prompt row and accessible
 * name follow the command it is given, and a click reports that row to the callback.
 */
#include <gtest/gtest.h>

#include "app/pane/StickyHeaderView.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

TEST(StickyHeaderViewTest, TitleNamesTheCommandItsLinesAndTheHint) {
    Testing::qtApp();
    StickyHeaderView header;
    // The arrow and the hint follow the folded flag, only a count of 1 takes the singular, and an
    // empty command is shown as "command".
    const struct {
        TermEngine::StickyCommand sticky;
        const char* title;
    } cases[] = {
        {{3, "make all", 1, false}, "▾  make all   · 1 line · click to fold"},
        {{3, "make all", 0, false}, "▾  make all   · 0 lines · click to fold"},
        {{3, "", 2, false}, "▾  command   · 2 lines · click to fold"},
        {{9, "seq 1 5000", 5000, true}, "▸  seq 1 5000   · 5,000 lines · click to unfold"},
    };
    // The comma in "5,000" comes from the default locale, so it is fixed before any title is
    // built.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        header.show(c.sticky);
        EXPECT_EQ(header.titleText().toStdString(), c.title);
        EXPECT_EQ(header.promptRow(), c.sticky.promptRow);
        EXPECT_EQ(header.button()->accessibleName(),
                  c.sticky.folded ? "Unfold this command's output" : "Fold this command's output");
    }
}

TEST(StickyHeaderViewTest, TheSameCommandTwiceLeavesTheTitleAndAClickTogglesItsRow) {
    Testing::qtApp();
    StickyHeaderView header;
    header.hide();
    const TermEngine::StickyCommand sticky{7, "ls", 12, false};
    header.show(sticky);
    EXPECT_TRUE(header.isVisible() || header.isHidden() == false);
    // Counts title builds, so that showing an equal command again can be proved to reuse the title
    // even after hiding.
    const int builds = header.titleBuilds();
    header.hide();
    header.show(sticky);
    EXPECT_FALSE(header.isHidden());
    EXPECT_EQ(header.titleBuilds(), builds);

    std::vector<std::int64_t> toggled;
    header.button()->click();  // without a callback nothing happens
    header.onToggle = [&](std::int64_t row) { toggled.push_back(row); };
    header.button()->click();
    EXPECT_EQ(toggled, std::vector<std::int64_t>{7});
}

}  // namespace
}  // namespace Ombry
