// How rows look: the remote symbols (the folder test first), badge letters, colours and names,
// and sizes (none for folders and unknown sizes, the formatter's text for zero bytes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "app/files/FileRowAppearance.h"
#include "app/files/FilesDesktop.h"
#include "app/tests/support/QtApp.h"

namespace Ombry {
namespace {

using OmbryLibrary::FileRow;
using OmbryLibrary::GitBadge;

// Name and path are fixed because the symbols and sizes under test depend only on the three
// arguments.
FileRow row(bool folder, bool link, std::optional<std::uint64_t> size) {
    return FileRow{"name", "/srv/name", folder, link, size};
}

TEST(FileRowAppearanceTest, SymbolsBadgesAndSizes) {
    // The application must exist before the table below reads its palette for the ignored badge.
    Testing::qtApp();
    // This row is both folder and link, so it shows that the folder test wins over the link test.
    EXPECT_STREQ(FileRowAppearance::remoteSymbol(row(true, true, 0)), "folder.fill");
    EXPECT_STREQ(FileRowAppearance::remoteSymbol(row(false, true, 0)), "arrow.up.right.square");
    EXPECT_STREQ(FileRowAppearance::remoteSymbol(row(false, false, 0)), "doc");

    // Added and untracked share one green, and deleted and conflicted one red, so letter and name
    // are what tell those pairs apart. The ignored colour follows the palette's placeholder text
    // instead of a fixed value.
    const struct {
        GitBadge badge;
        const char* letter;
        const char* name;
        QColor color;
    } badges[] = {
        {GitBadge::modified, "M", "Modified", QColor(0xFF, 0x95, 0x00)},
        {GitBadge::added, "A", "Added", QColor(0x34, 0xC7, 0x59)},
        {GitBadge::deleted, "D", "Deleted", QColor(0xFF, 0x3B, 0x30)},
        {GitBadge::renamed, "R", "Renamed", QColor(0x00, 0x7A, 0xFF)},
        {GitBadge::untracked, "?", "Untracked", QColor(0x34, 0xC7, 0x59)},
        {GitBadge::ignored, "!", "Ignored",
         QApplication::palette().color(QPalette::PlaceholderText)},
        {GitBadge::conflicted, "U", "Conflict", QColor(0xFF, 0x3B, 0x30)},
    };
    for (const auto& entry : badges) {
        EXPECT_EQ(FileRowAppearance::badgeLetter(entry.badge), entry.letter);
        EXPECT_EQ(FileRowAppearance::badgeName(entry.badge), entry.name);
        EXPECT_EQ(FileRowAppearance::badgeColor(entry.badge), entry.color) << entry.name;
    }

    // The size of 4096 is given on purpose: a folder shows no size even when one is known.
    EXPECT_EQ(FileRowAppearance::sizeText(row(true, false, 4096)), QString());
    EXPECT_EQ(FileRowAppearance::sizeText(row(false, false, std::nullopt)), QString());
    // Zero is a known size, unlike `nullopt`, so it must produce text.
    EXPECT_EQ(FileRowAppearance::sizeText(row(false, false, 0)), byteCountText(0));
    // Without this, the line above would also pass if both sides were empty.
    EXPECT_FALSE(byteCountText(0).isEmpty());
    // Compared with the formatter's own result, so the test does not depend on its wording or
    // units.
    EXPECT_EQ(FileRowAppearance::sizeText(row(false, false, 1'500'000)), byteCountText(1'500'000));
}

}  // namespace
}  // namespace Ombry
