/*
 * Checks the reader of Warp themes, which takes a theme line by line under rules of its own and
 * accepts only a subset of YAML. A text goes through previewOf to its colours and a count of
 * skipped entries, or through failureOf to the reason it was refused. One fixture theme serves
 * several tests: it is compared with known values and with what a YAML parser finds in it, and is
 * read back from disk. The tables settle the single rules for colour values, for lines and keys,
 * and for documents refused as a whole.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/tests/themes/support/ThemeFixtures.h"
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"
#include "OmbryLibrary/themes/WarpThemePreview.h"

using OmbryLibrary::WarpThemePreview;
using OmbryLibrary::Testing::bytesOf;
using OmbryLibrary::Testing::TemporaryFolder;
using TermEngine::RGB;
using Case = WarpThemePreview::FailureCase;

namespace {

// A custom theme as Warp users write them.
constexpr const char* theme = R"(# A dark theme
accent: '#bd93f9'
background: '#282a36'
foreground: "#f8f8f2"
details: darker
terminal_colors:
  normal:
    black: '#21222c'
    red: '#ff5555'
    green: '#50fa7b'
    yellow: '#f1fa8c'
    blue: '#bd93f9'
    magenta: '#ff79c6'
    cyan: '#8be9fd'
    white: '#f8f8f2'
  bright:
    black: '#6272a4'   # comments after a colour are fine
    red: '#ff6e6e'
    green: '#69ff94'
    yellow: '#ffffa5'
    blue: '#d6acff'
    magenta: '#ff92df'
    cyan: '#a4ffff'
    white: '#ffffff'
)";

WarpThemePreview previewOf(const std::string& text) {
    return WarpThemePreview(bytesOf(text));
}

// Gives the reason for a refusal, or nullopt if the text reads; the preview itself is dropped.
// Exceptions of another type pass through to the test.
std::optional<Case> failureOf(const std::string& text) {
    try {
        previewOf(text);
        return std::nullopt;
    } catch (const WarpThemePreview::Failure& failure) {
        return failure.kind();
    }
}

}  // namespace

TEST(WarpThemePreviewTest, ReadsACustomTheme) {
    const auto preview = previewOf(theme);
    EXPECT_EQ(preview.colors.foreground, (RGB{0xf8, 0xf8, 0xf2}));
    EXPECT_EQ(preview.colors.background, (RGB{0x28, 0x2a, 0x36}));
    EXPECT_EQ(preview.colors.cursor, (RGB{189, 147, 249}));  // the accent
    // Normal colours take indexes 0 to 7 and bright ones 8 to 15, so bright black is 8. ASSERT
    // guards the at() calls below, which throw for a missing index.
    ASSERT_EQ(preview.colors.palette.size(), 16u);
    EXPECT_EQ(preview.colors.palette.at(0), (RGB{33, 34, 44}));
    EXPECT_EQ(preview.colors.palette.at(8), (RGB{0x62, 0x72, 0xa4}));
    EXPECT_EQ(preview.colors.palette.at(15), (RGB{255, 255, 255}));
    // The details entry is no colour, and it does not count as skipped.
    EXPECT_EQ(preview.skipped, 0);
}

TEST(WarpThemePreviewTest, TheFixtureIsRealYAMLWithTheSameColours) {
    TemporaryFolder folder("ombry-warp-yaml");
    OmbryLibrary::Testing::writeFile(folder.path / "theme.yaml", theme);
    // The script prints foreground, background and accent, then the eight normal and the eight
    // bright colours, without the leading #. The text built below has to keep this order.
    const std::string script = R"PY(
import sys, yaml
theme = yaml.safe_load(open(sys.argv[1]))
names = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"]
colours = [theme["foreground"], theme["background"], theme["accent"]]
colours += [theme["terminal_colors"][kind][n] for kind in ("normal", "bright") for n in names]
print(" ".join(c.lstrip("#") for c in colours), file=open(sys.argv[2], "w"))
)PY";
    // The script imports yaml, so the test needs a Python that has this module. ASSERT ends the
    // test when the run fails, as there would be no output to compare.
    ASSERT_TRUE(OmbryLibrary::Testing::runPython(folder, script,
                                                 "'" + (folder.path / "theme.yaml").string() +
                                                     "' '" + (folder.path / "out").string() + "'"));
    const auto preview = previewOf(theme);
    // Six hex digits and the final NUL fill the 7 bytes. The digits are lower case, while the
    // script prints those of the theme as written, so the fixture has to use lower case as well.
    const auto hex = [](RGB c) {
        char text[7];
        std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
        return std::string(text);
    };
    std::string ours = hex(*preview.colors.foreground) + " " + hex(*preview.colors.background) +
                       " " + hex(*preview.colors.cursor);
    // A map runs through its keys in rising order, 0 to 15, which is the script's order of normal
    // before bright.
    for (const auto& [index, color] : preview.colors.palette) ours += " " + hex(color);
    // Python's print ends its output with a line feed, hence the one added here.
    EXPECT_EQ(OmbryLibrary::Testing::contentsOf(folder.path / "out"), ours + "\n");
}

TEST(WarpThemePreviewTest, ReadsColourValuesExactly) {
    // A value needs a pair of equal quotes around # and exactly six hex digits, in upper or lower
    // case. After the closing quote only white space and a comment may follow, and the ideographic
    // space U+3000 counts as white space. An unquoted #bd93f9 gives nothing, since in YAML the #
    // starts a comment there.
    const struct {
        const char* value;
        std::optional<RGB> color;
    } cases[] = {
        {"'#bd93f9'", RGB{189, 147, 249}},
        {"\"#BD93F9\"", RGB{189, 147, 249}},
        {"'#bd93f9'   # accent", RGB{189, 147, 249}},
        {"'#bd93f9'\t", RGB{189, 147, 249}},
        {"'#bd93f9' \xE3\x80\x80# after an ideographic space", RGB{189, 147, 249}},
        {"'#bd93f9'x", std::nullopt},
        {"'#bd93f9' x", std::nullopt},
        {"#bd93f9", std::nullopt},
        {"'#bd93f9\"", std::nullopt},
        {"'#bd93f9", std::nullopt},
        {"'#fff'", std::nullopt},
        {"'#bd93f9ff'", std::nullopt},
        {"'bd93f9'", std::nullopt},
        {"'#bd93fg'", std::nullopt},
        {"'#bd\\93f9'", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(WarpThemePreview::color(c.value), c.color);
    }
}

TEST(WarpThemePreviewTest, FollowsItsOwnLineRules) {
    // Line feed is not the only line end: the row with vertical tab and its kin holds six lines
    // without a single line feed, and a lone carriage return ends a line as well.
    const struct {
        const char* what;
        std::string text;
        // An entry named cursor decides even when it is unusable: with '#12' there, the valid
        // accent is not used in its place and the cursor stays empty. A valid one also wins when
        // it comes after the accent.
        std::optional<RGB> cursor;
        // A colour lands here when it is indented below an open normal or bright mapping. A line
        // without a colon closes the mapping, and a value after normal: keeps it from opening,
        // while a comment there does not.
        std::map<std::uint8_t, RGB> palette;
        // Counts an unusable value under a known colour key, and a background image as one entry,
        // with nothing added for its path line. Unknown names, keys in another case and colours
        // outside a mapping leave it at 0.
        std::int64_t skipped;
    } cases[] = {
        {"the accent gives the cursor",
         "accent: '#bd93f9'\nterminal_colors:\n  normal:\n    black: '#21222c'\n",
         RGB{189, 147, 249},
         {{0, {33, 34, 44}}},
         0},
        {"an unquoted colour is skipped", "accent: #bd93f9\n", std::nullopt, {}, 1},
        {"an invalid cursor hides a valid accent",
         "cursor: '#12'\naccent: '#bd93f9'\n",
         std::nullopt,
         {},
         1},
        {"a valid cursor wins over the accent",
         "accent: '#000000'\ncursor: '#010203'\n",
         RGB{1, 2, 3},
         {},
         0},
        {"a colour beside normal is not under it",
         "terminal_colors:\n  normal:\n  black: '#21222c'\n",
         std::nullopt,
         {},
         0},
        {"a line without a colon ends normal",
         "terminal_colors:\n  normal:\n  stray line\n    black: '#21222c'\n",
         std::nullopt,
         {},
         0},
        {"normal given a value opens no mapping",
         "terminal_colors:\n  normal: '#000000'\n    black: '#21222c'\n",
         std::nullopt,
         {},
         0},
        {"normal with a comment opens a mapping",
         "terminal_colors:\n  normal: # dark\n    red: '#ff0000'\n",
         std::nullopt,
         {{1, {255, 0, 0}}},
         0},
        {"the document markers",
         "---\naccent: '#bd93f9'\n...\n\n# done\n   \n",
         RGB{189, 147, 249},
         {},
         0},
        {"carriage returns",
         "accent: '#bd93f9'\r\nterminal_colors:\r  bright:\r    white: '#ffffff'\r\n",
         RGB{189, 147, 249},
         {{15, {255, 255, 255}}},
         0},
        {"vertical tab, form feed, NEL, LS and PS end lines",
         "accent: '#bd93f9'\vterminal_colors:\f  normal:\xC2\x85    red: '#ff0000'\xE2\x80\xA8"
         "    blue: '#0000ff'\xE2\x80\xA9    cyan: '#00ffff'",
         RGB{189, 147, 249},
         {{1, {255, 0, 0}}, {4, {0, 0, 255}}, {6, {0, 255, 255}}},
         0},
        {"background images are counted",
         "background_image:\n  path: x.png\n",
         std::nullopt,
         {},
         1},
        {"keys are case-sensitive",
         "Accent: '#bd93f9'\nterminal_colors:\n  normal:\n    Black: '#000000'\n",
         std::nullopt,
         {},
         0},
        {"a key with no space after the colon is no key",
         "accent:'#bd93f9'\n",
         std::nullopt,
         {},
         0},
        {"unknown names are ignored",
         "terminal_colors:\n  normal:\n    orange: '#ff8800'\n  dim:\n    red: 'x'\n",
         std::nullopt,
         {},
         0},
    };
    // Cursor, palette and count are compared together, so that a colour missing from the first two
    // must also be accounted for in the third.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto preview = previewOf(c.text);
        EXPECT_EQ(preview.colors.cursor, c.cursor);
        EXPECT_EQ(preview.colors.palette, c.palette);
        EXPECT_EQ(preview.skipped, c.skipped);
    }
}

TEST(WarpThemePreviewTest, RefusesDocumentsOutsideItsSubset) {
    // A key given twice is refused even when both values are equal, and the two normal mappings
    // clash because both define black. A tab in the indentation is refused even before a comment.
    // The NUL row passes its length, 17 characters and the NUL, since a plain C string would stop
    // before it. The last two rows show that 131072 bytes are still read and one more is not.
    const struct {
        const char* what;
        std::string text;
        std::optional<Case> failure;
    } cases[] = {
        {"two normal mappings defining black",
         "terminal_colors:\n  normal:\n    black: '#000000'\n  normal:\n    black: '#111111'\n",
         Case::duplicateColor},
        {"a key twice", "accent: '#000000'\naccent: '#000000'\n", Case::duplicateColor},
        {"a second ---", "---\n---\n", Case::invalidDocument},
        {"--- after content", "accent: '#000000'\n---\n", Case::invalidDocument},
        {"content after ...", "...\naccent: '#000000'\n", Case::invalidDocument},
        {"a tab before content", "\taccent: '#000000'\n", Case::invalidDocument},
        {"a comment after a tab", "  \t# comment\n", Case::invalidDocument},
        {"NUL", std::string("accent: '#000000'\0", 18), Case::invalidDocument},
        {"not UTF-8", "accent: '\xff'\n", Case::invalidDocument},
        {"over the limit", std::string(131073, '#'), Case::tooLarge},
        {"just at the limit", std::string(131072, '#'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.text), c.failure);
    }
}

TEST(WarpThemePreviewTest, ReadsOnlyYAMLFilesThatAreRegular) {
    TemporaryFolder folder("ombry-warp");
    // Both spellings of the extension are accepted, in upper or lower case.
    for (const char* name : {"dark.yaml", "dark.YML"}) {
        OmbryLibrary::Testing::writeFile(folder.path / name, theme);
        EXPECT_EQ(WarpThemePreview::fromFile(folder.path / name).colors.palette.size(), 16u);
    }
    OmbryLibrary::Testing::writeFile(folder.path / "dark.json", theme);
    // The inner try looks at the kind and throws the failure on, so that EXPECT_THROW still sees
    // it. The same theme reads under the names above, which leaves the extension as the cause.
    EXPECT_THROW(
        try {
            WarpThemePreview::fromFile(folder.path / "dark.json");
        } catch (const WarpThemePreview::Failure& f) {
            EXPECT_EQ(f.kind(), Case::wrongFileType);
            throw;
        },
        WarpThemePreview::Failure);

    using ReadCase = OmbryLibrary::TesseltConfigurationPreview::FailureCase;
    // Both names below end in .yaml and so pass the extension check; the refusal comes from
    // reading the file and has that reader's failure type. The FIFO has no writer, so a read that
    // waited for one would hang this test.
    const auto fifo = folder.path / "theme.yaml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    OmbryLibrary::Testing::writeFile(folder.path / "big.yaml", std::string(131073, '#'));
    const std::pair<const char*, ReadCase> refused[] = {{"theme.yaml", ReadCase::notRegular},
                                                        {"big.yaml", ReadCase::tooLarge}};
    for (const auto& [name, failure] : refused) {
        SCOPED_TRACE(name);
        try {
            WarpThemePreview::fromFile(folder.path / name);
            ADD_FAILURE() << "read it";
        } catch (const OmbryLibrary::TesseltConfigurationPreview::Failure& read) {
            EXPECT_EQ(read.kind(), failure);
        }
    }
}
