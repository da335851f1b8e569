#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "page/StyleIdHints.h"

namespace zaririrovi {
namespace {

// The styles of a 256-colour palette in one attribute combination (foreground, background or
// foreground with bold): what `SGR 38;5;N` output switches among.
std::vector<Style> paletteStyles(int combination) {
    std::vector<Style> styles;
    for (int index = 0; index < 256; ++index) {
        Style style;
        const StyleColor colour = StyleColor::palette(static_cast<uint8_t>(index));
        if (combination == 1)
            style.set_bg_color(colour);
        else
            style.set_fg_color(colour);
        if (combination == 2) style.set(Style::Flag::bold, true);
        styles.push_back(style);
    }
    return styles;
}

// A palette's styles remembered in turn keep their own ids: styles whose slots meet do not push
// each other out, so coloured output finds its styles without a look into the page's set.
TEST(StyleIdHints, APalettesStylesKeepTheirHints) {
    for (int combination = 0; combination < 3; ++combination) {
        const std::vector<Style> styles = paletteStyles(combination);
        StyleIdHints hints;
        for (std::size_t i = 0; i < styles.size(); ++i)
            hints.remember(styles[i], static_cast<uint16_t>(i + 1));
        std::size_t kept = 0;
        for (std::size_t i = 0; i < styles.size(); ++i) {
            const uint16_t hint = hints.hint(styles[i]);
            // A hint names the style's own id or nothing, never another palette entry's.
            EXPECT_TRUE(hint == 0 || hint == i + 1) << "combination " << combination << " " << i;
            kept += hint == i + 1;
        }
        EXPECT_GE(kept, styles.size() * 95 / 100) << "combination " << combination;
    }
}

// Remembering a style again replaces its id, and the newest of the styles sharing a slot keeps
// its hint.
TEST(StyleIdHints, TheLatestIdOfAStyleWins) {
    const std::vector<Style> styles = paletteStyles(0);
    StyleIdHints hints;
    EXPECT_EQ(hints.hint(styles[7]), 0);
    hints.remember(styles[7], 3);
    hints.remember(styles[7], 9);
    EXPECT_EQ(hints.hint(styles[7]), 9);
    for (std::size_t i = 0; i < styles.size(); ++i)
        hints.remember(styles[i], static_cast<uint16_t>(100 + i));
    hints.remember(styles[7], 11);
    EXPECT_EQ(hints.hint(styles[7]), 11);
}

}  // namespace
}  // namespace zaririrovi
