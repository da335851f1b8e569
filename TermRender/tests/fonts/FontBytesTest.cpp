/*
 * Checks that font bytes once read no longer depend on their file, and that anything but a regular
 * file with contents gives no bytes. The first test follows the bytes from a file through
 * FontBytes into an open Font, and its order matters: the file goes before the face is opened, and
 * the test's own hold on the bytes goes before outlines are asked for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TermRender/fonts/Font.h"
#include "TermRender/fonts/FontBytes.h"
#include "TermRender/resources/RendererResources.h"

namespace TermRender {
namespace {

namespace fs = std::filesystem;

// googletest builds a new fixture object for each test, so no test sees another's files; the
// destructor removes the folder with whatever is in it.
class FontBytesTest : public ::testing::Test {
  protected:
    FontBytesTest() {
        std::string pattern = (fs::temp_directory_path() / "ombry-font-bytes-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it needs a string it may
        // change.
        folder_ = mkdtemp(pattern.data());
    }
    ~FontBytesTest() override { fs::remove_all(folder_); }

    static std::string contentsOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder_;
};

TEST_F(FontBytesTest, AFaceReadsTheFilesBytesAndKeepsThemWhenTheFileGoes) {
    const fs::path copy = folder_ / "face.ttf";
    fs::copy_file(fs::path(RendererResources::packageFontFolder) / "JetBrainsMono-Regular.ttf",
                  copy);
    const std::string expected = contentsOf(copy);
    auto bytes = FontBytes::ofFile(copy);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes->data(), expected.data(), expected.size()), 0);

    // A font removed while in use (a package upgrade, a user's clean-up) still draws.
    fs::remove(copy);
    // With the file gone, the path given here cannot be a source of bytes.
    const auto font = Font::open(FontSource{bytes, 0, copy.string()}, 20);
    EXPECT_EQ(font->postScriptName(), "JetBrainsMono-Regular");
    bytes.reset();  // the face holds its bytes: its glyph outlines are still there
    const auto glyph = font->glyphForCharacter(U'g');
    ASSERT_NE(glyph, 0u);
    const auto bounds = font->glyphBounds(glyph);
    ASSERT_TRUE(bounds);
    EXPECT_GT(bounds->height(), 5);
}

TEST_F(FontBytesTest, WhatIsNoReadableRegularFileGivesNothingWithoutBlocking) {
    std::ofstream(folder_ / "empty.ttf").flush();
    fs::create_directory(folder_ / "folder.ttf");
    ASSERT_EQ(::mkfifo((folder_ / "pipe.ttf").c_str(), 0600), 0);  // opening it to read could wait
    for (const char* name : {"missing.ttf", "empty.ttf", "folder.ttf", "pipe.ttf"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FontBytes::ofFile(folder_ / name));
    }
}

TEST_F(FontBytesTest, ACopyHoldsItsOwnBytes) {
    const FontBytes copy(std::vector<std::byte>{std::byte{1}, std::byte{2}, std::byte{3}});
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy.data()[2], std::byte{3});
    EXPECT_FALSE(copy.empty());
    // Empty bytes can be held when made directly, although ofFile gives nothing for an empty file.
    EXPECT_TRUE(FontBytes(std::vector<std::byte>{}).empty());
}

}  // namespace
}  // namespace TermRender
