// Highlight rules on real bash panes drawn with OpenGL: the preset tints where the output has
// log levels, addresses, UUIDs and hashes, and a pathological rule against a 4,096-digit line
// that leaves the pane responsive.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "TermEngine/engine/TerminalEngine.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/session/OmbrySession.h"
#include "app/settings/AppHighlights.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportShows;
namespace fs = std::filesystem;

namespace {

void typeLine(PaneView* pane, const std::string& text) {
    pane->focusSurface();
    QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    QTest::keyClick(pane->surface(), Qt::Key_Return);
}

// The pixels of one tint family: their count and mean row.
struct Tint {
    // Number of pixels in the family.
    int count = 0;
    // Holds the sum of the row numbers while tints() scans, and becomes their mean only in its
    // last loop.
    double meanY = 0;
};

// Listed in the order the preset test prints its lines: ERROR red, WARN yellow, INFO blue, the
// addresses purple, the UUID and the hash teal.
enum class Family { red, yellow, blue, purple, teal };

// Sorts a pixel by the gaps between its channels, not by exact colours, so blended glyph edges can
// still count. The first match wins. A grey pixel matches nothing, since every test wants one
// channel more than 25 above another.
std::optional<Family> familyOf(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r > g + 25 && r > b + 25 && g < r - 40 && std::abs(g - b) < 25) return Family::red;
    // An orange such as (230, 190, 90) lands here: its green is not below 230 - 40, so the red
    // test lets it pass, and red and green differ by 40, under the 45 allowed.
    if (r > b + 25 && g > b + 20 && std::abs(r - g) < 45) return Family::yellow;
    if (b > r + 25 && b > g + 10 && g > r + 5) return Family::blue;
    // Cannot overlap with blue, which needs green above red: (100, 150, 240) is blue, (180, 130,
    // 240) is purple.
    if (b > g + 25 && r > g + 8) return Family::purple;
    if (g > r + 25 && b > r + 15 && g >= b) return Family::teal;
    return std::nullopt;
}

constexpr int tintedPixels = 200;  // far more than stray glyph edges give

// A family without a single pixel gets no entry in the result.
std::map<Family, Tint> tints(const QImage& image) {
    std::map<Family, Tint> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const auto family = familyOf(image.pixel(x, y))) {
                auto& tint = found[*family];
                tint.meanY += y;
                ++tint.count;
            }
    // An entry exists only once a pixel was counted, so the divisor is at least 1. Rows 10, 10 and
    // 16 sum to 36 and give a mean of 12.
    for (auto& [family, tint] : found) tint.meanY /= tint.count;
    return found;
}

struct HighlightPanes : ::testing::Test {
    void SetUp() override {
        bash = std::make_unique<Ombry::Testing::IntegratedBashTab>();
        pane = bash->pane;
        fs::create_directories(folder);
        highlights = std::make_unique<AppHighlights>(folder / "highlights.toml", openPanes);
        highlights->toast = [this](const QString& message) { toasts << message; };
        ASSERT_TRUE(bash->ready());
    }
    // Closes the tab while the highlights and the pane list still exist; pane must not be used
    // after this.
    void TearDown() override { bash.reset(); }
    void useRules(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the rules are on disk before
        // the reload starts.
        std::ofstream(folder / "highlights.toml") << text;
        ASSERT_TRUE(highlights->reload(true));
        ASSERT_TRUE(
            spinUntil([&] { return !highlights->isReloading(); }, std::chrono::seconds(20)));
        ASSERT_NE(highlights->matcher(), nullptr);
        highlights->install(*pane);
    }

    QTemporaryDir settings;
    // Built from settings, which therefore has to stay declared above it.
    fs::path folder = fs::path(settings.path().toStdString()) / "ombry";
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    std::unique_ptr<AppHighlights> highlights;
    QStringList toasts;
    std::unique_ptr<Ombry::Testing::IntegratedBashTab> bash;
    PaneView* pane = nullptr;
    QTemporaryDir& home() { return bash->home; }
};

}  // namespace

TEST_F(HighlightPanes, PresetTintsAppearWhereTheOutputMatches) {
    useRules("presets = [\"logs\", \"network\", \"identifiers\"]\n");
    // printf repeats its format for each argument, so the empty ones leave a blank row between the
    // tinted lines.
    typeLine(pane,
             "clear; printf '%s\\n' 'ERROR disk failed' '' 'WARN low space' '' 'INFO all good' "
             "'' 'from 192.168.10.20' '' 'via fe80:0:0:0:202:b3ff:fe1e:8329' '' "
             "'id 123e4567-e89b-12d3-a456-426614174000' '' "
             "'commit 9fceb02d0ae598e95dc970b74767f19372d61af8'");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "commit 9fceb02d"); }));

    // Both outlive the polling lambda, so the checks and the kept picture use the last frame it
    // measured, even after a timeout.
    std::map<Family, Tint> found;
    QImage picture;
    const bool drawn = spinUntil(
        [&] {
            picture = onScreen(pane->surface());
            found = tints(picture);
            for (const Family family :
                 {Family::red, Family::yellow, Family::blue, Family::purple, Family::teal})
                if (found[family].count < tintedPixels) return false;
            // The typed command line holds the same words; wait for the cleared screen.
            return found[Family::red].meanY < found[Family::yellow].meanY &&
                   found[Family::purple].meanY < found[Family::teal].meanY;
        },
        std::chrono::seconds(20));
    keepPicture(picture, "highlights-presets");
    ASSERT_TRUE(drawn) << found[Family::red].count << " " << found[Family::yellow].count << " "
                       << found[Family::blue].count << " " << found[Family::purple].count << " "
                       << found[Family::teal].count;
    // Each line's tint in the order the lines were printed.
    EXPECT_LT(found[Family::red].meanY, found[Family::yellow].meanY);
    EXPECT_LT(found[Family::yellow].meanY, found[Family::blue].meanY);
    EXPECT_LT(found[Family::blue].meanY, found[Family::purple].meanY);
    // Two lines share each of these tints, so the means fall between them: the addresses on output
    // rows 7 and 9 average near 8, the identifiers on rows 11 and 13 near 12.
    EXPECT_LT(found[Family::purple].meanY, found[Family::teal].meanY);

    // Without the callback the same screen has none of the tints.
    auto* view = qobject_cast<TermView::TerminalSurfaceView*>(pane->surface());
    view->setTextHighlighter({});
    EXPECT_TRUE(spinUntil(
        [&] {
            // Polled, because a frame drawn with the old tints may still be on screen.
            for (const auto& [family, tint] : tints(onScreen(pane->surface())))
                if (tint.count >= tintedPixels) return false;
            return true;
        },
        std::chrono::seconds(20)));
    keepPicture(onScreen(pane->surface()), "highlights-none");
}

TEST_F(HighlightPanes, PathologicalRuleOnALongLineKeepsThePaneResponsive) {
    // The line has digits but no x, so a backtracking matcher tries every way of sharing the
    // digits among the four groups before it fails.
    useRules("[[rule]]\nname = \"digits\"\npattern = '\\d+\\d+\\d+\\d+x'\ncolor = \"#ff0000\"\n");
    // The shell expands the braces to 4,096 arguments; %.0s consumes each one and prints none of
    // it, which leaves one 7 per argument on a single line.
    typeLine(pane, "clear; printf '7%.0s' {1..4096}; echo");
    // The typed command has no run of sevens, so only its output can satisfy this.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "7777777777777777"); }));
    ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(toasts.front().toStdString(),
              "highlights.toml: rule “digits” is too slow (catastrophic backtracking?)");
    // The pane keeps drawing and answering while the line stays on screen.
    const auto started = std::chrono::steady_clock::now();
    // The shell computes the 42, so the echoed command line cannot be mistaken for the answer.
    typeLine(pane, "echo alive-$((6*7))");
    EXPECT_TRUE(
        spinUntil([&] { return viewportShows(pane, "alive-42"); }, std::chrono::seconds(20)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    keepPicture(onScreen(pane->surface()), "highlights-pathological");
    // Checked last, after further output was drawn with the slow line in view: the rule is
    // reported once, not once per frame.
    EXPECT_EQ(toasts.size(), 1);
}
