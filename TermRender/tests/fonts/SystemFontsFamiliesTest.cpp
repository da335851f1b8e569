#include <gtest/gtest.h>

#include <algorithm>

#include "TermRender/fonts/SystemFonts.h"

namespace TermRender {
namespace {

// What a font setting may name, as fontconfig knows the installed families (the DejaVu and
// colour emoji faces come with the tree's packages): a monospaced family, a proportional one, or
// none at all.
TEST(SystemFontsFamiliesTest, FamiliesAreToldApartByTheirFaces) {
    using Kind = SystemFonts::FamilyKind;
    struct Case {
        const char* family;
        Kind kind;
    };
    const Case cases[] = {
        {"DejaVu Sans Mono", Kind::monospaced},
        {"dejavu sans mono", Kind::monospaced},
        {"DejaVu Sans", Kind::proportional},
        {"Noto Color Emoji", Kind::proportional},
        {"No Such Family Anywhere", Kind::missing},
        {"", Kind::missing},
        {"DejaVu Sans Mono\nDejaVu Sans", Kind::missing},
    };
    SystemFonts& fonts = SystemFonts::shared();
    for (const Case& c : cases) EXPECT_EQ(fonts.familyKind(c.family), c.kind) << c.family;

    const auto families = fonts.monospacedFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    const auto listed = [&](const char* family) {
        return std::find(families.begin(), families.end(), family) != families.end();
    };
    EXPECT_TRUE(listed("DejaVu Sans Mono"));
    EXPECT_FALSE(listed("DejaVu Sans"));
    EXPECT_FALSE(listed("Noto Color Emoji"));
    for (const auto& family : families)
        EXPECT_EQ(fonts.familyKind(family), Kind::monospaced) << family;
}

}  // namespace
}  // namespace TermRender
