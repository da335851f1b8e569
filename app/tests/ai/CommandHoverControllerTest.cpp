/*
 * Checks the pure decisions behind the hover bubble: its place in the host, whether two positions
 * share a token of the command line, and the on/off switch. The text typed for a chosen word comes
 * from PanePromptOperations. Most tests are tables of input and result; the switch test alone
 * changes state shared by the process.
 */
#include <gtest/gtest.h>

#include <QRect>
#include <string>
#include <vector>

#include "app/ai/CommandHoverController.h"
#include "app/ai/PanePromptOperations.h"
#include "app/profile/AppDefaults.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

// The frame starts 24 points left of the pointer and ends 12 above it: (300, 200) gives x = 276
// and y = 200 - 60 - 12 = 128. A top under 4 moves it 18 below the pointer instead: at y = 75 the
// top would be 3, so it becomes 93. Sideways it stays 4 points inside the host, at most 800 - 200
// - 4 = 596.
TEST(CommandHoverControllerTest, TheBubbleSitsAboveThePointerInsideTheHost) {
    struct Case {
        const char* name;
        QPoint pointer;
        QRect frame;
    };
    const QSize bubble(200, 60);
    const QSize host(800, 400);
    const std::vector<Case> cases{
        {"room above", {300, 200}, {276, 128, 200, 60}},
        {"near the top: below the pointer", {300, 50}, {276, 68, 200, 60}},
        {"exactly room above", {300, 76}, {276, 4, 200, 60}},
        {"one point short above", {300, 75}, {276, 93, 200, 60}},
        {"near the right edge: pulled left", {790, 200}, {596, 128, 200, 60}},
        {"near the left edge: 4 points in", {10, 200}, {4, 128, 200, 60}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(CommandHoverController::bubbleFrame(bubble, test.pointer, host), test.frame)
            << test.name;
}

TEST(CommandHoverControllerTest, SameTokenComparesTheTokensHoldingBothPositions) {
    struct Case {
        std::size_t a;
        std::size_t b;
        std::string line;
        bool same;
    };
    const std::vector<Case> cases{
        {0, 2, "tar -xzf file.tgz", true},   // inside "tar"
        {4, 7, "tar -xzf file.tgz", true},   // inside "-xzf"
        {2, 4, "tar -xzf file.tgz", false},  // "tar" and "-xzf"
        {3, 4, "tar -xzf file.tgz", false},  // the space and "-xzf"
        {3, 8, "tar -xzf file.tgz", true},   // two spaces: both outside any token
        {0, 5, "", true},                    // no tokens at all
        {5, 11, "echo 'a b c' x", true},     // one quoted word
        {5, 11, "echo \"open x", true},      // an unbalanced quote runs to the end
    };
    for (const auto& test : cases)
        EXPECT_EQ(CommandHoverController::isSameToken(test.a, test.b, test.line), test.same)
            << test.line << " " << test.a << " " << test.b;
}

// Each round adds five characters, so the first token covers 0 to 3 and position 6 lies in the
// second. Control characters belong to their token.
TEST(CommandHoverControllerTest, SameTokenOnThousandsOfTokensAndControlCharacters) {
    std::string line;
    for (int index = 0; index < 5000; ++index) line += "-a\x01\x7f ";
    EXPECT_TRUE(CommandHoverController::isSameToken(0, 1, line));
    EXPECT_FALSE(CommandHoverController::isSameToken(0, 6, line));
}

TEST(CommandHoverControllerTest, TheSwitchIsOnUnlessTheDefaultSaysFalse) {
    Testing::qtApp();
    auto& defaults = AppDefaults::shared();
    defaults.remove(CommandHoverController::enabledDefault);
    EXPECT_TRUE(CommandHoverController::isEnabled());
    // A value that is not a boolean leaves the feature on.
    defaults.set(CommandHoverController::enabledDefault, std::string("no"));
    EXPECT_TRUE(CommandHoverController::isEnabled());
    defaults.set(CommandHoverController::enabledDefault, false);
    EXPECT_FALSE(CommandHoverController::isEnabled());
    defaults.set(CommandHoverController::enabledDefault, true);
    EXPECT_TRUE(CommandHoverController::isEnabled());
    // The defaults are shared, so the key must not stay set for later tests.
    defaults.remove(CommandHoverController::enabledDefault);
}

// A space always follows the word; one precedes it only when the typed text is non-empty and does
// not already end in a space.
TEST(CommandHoverControllerTest, AWordIsTypedWithTheSpacesTheLineNeeds) {
    struct Case {
        std::string typed;
        std::string inserted;
    };
    const std::vector<Case> cases{
        {"", "-x "},
        {"tar", " -x "},
        {"tar ", "-x "},
        {"tar -c", " -x "},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PanePromptOperations::wordInsertion(test.typed, "-x"), test.inserted)
            << test.typed;
}

}  // namespace
}  // namespace Ombry
