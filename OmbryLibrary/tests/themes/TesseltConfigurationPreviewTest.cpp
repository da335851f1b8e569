/*
 * Checks the translation of a Tesselt configuration into preview text, and the limits on what is
 * read at all. The constructor turns bytes into proposed values and diagnostics, and text() prints
 * them in that order under a fixed header. A line that cannot be carried over becomes a diagnostic
 * with its line number, while a source that is too large or no text is refused as a whole with a
 * Failure. readSource applies the file rules and returns the bytes, and fromFile goes from a path
 * to a finished preview.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/themes/TesseltConfigurationPreview.h"

using OmbryLibrary::TesseltConfigurationPreview;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Case = TesseltConfigurationPreview::FailureCase;

namespace {

// The span only borrows the characters, so the string must outlive it. A temporary string lasts
// until the end of the full expression, which covers the constructor call.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string previewText(const std::string& source) {
    return TesseltConfigurationPreview(bytesOf(source)).text();
}

constexpr const char* header = "# Tesselt preview for the specified file.\nschema_version = 1\n";

// The failure case of reading a path, or none when it reads.
std::optional<Case> readFailure(const std::filesystem::path& path) {
    try {
        TesseltConfigurationPreview::readSource(path);
        return std::nullopt;
    } catch (const TesseltConfigurationPreview::Failure& failure) {
        return failure.kind();
    }
}

}  // namespace

TEST(TesseltConfigurationPreviewTest, TranslatesSourcesIntoTheirPreviewText) {
    const struct {
        const char* source;
        std::string text;
    } cases[] = {
        {"font-size = 14\nmacos-option-as-alt = true\n",
         std::string(header) + "font.size = 14.0\nterminal.option_as_meta = \"both\"\n"},
        {"font-size = \"15\"\n", std::string(header) + "font.size = 15.0\n"},
        {"font-size = 5\nfont-size = 1e3\n",
         std::string(header) + "\n# Source line 1: value has no exact Ombry equivalent.\n" +
             "# Source line 2: value has no exact Ombry equivalent.\n"},
        {"copy-on-select = true\n",
         std::string(header) + "\n# Source line 1: value has no exact Ombry equivalent.\n"},
        {"copy-on-select = false\n", std::string(header) + "terminal.copy_on_select = false\n"},
        {"font-size = 14\nfont-size =\n",
         std::string(header) + "\n# Source line 2: source default reset has no explicit value.\n"},
        {"theme = x\nconfig-file = other\n= 3\nno equals here\n",
         std::string(header) + "\n# Source line 1: setting has no supported migration.\n" +
             "# Source line 2: included file was skipped.\n# Source line 3: malformed "
             "assignment.\n" +
             "# Source line 4: malformed assignment.\n"},
        {"# one\n# two\nbad line\n",
         std::string(header) + "\n# Source line 3: malformed assignment.\n"},
        {"\n\n  \t\r\nshell-integration = none\r\nmacos-option-as-alt = left\n",
         std::string(header) +
             "terminal.shell_integration = false\nterminal.option_as_meta = \"left\"\n"},
        {"font-size = 14pt\nshell-integration = detect\nmacos-option-as-alt = both\n",
         std::string(header) + "\n# Source line 1: value has no exact Ombry equivalent.\n" +
             "# Source line 2: value has no exact Ombry equivalent.\n" +
             "# Source line 3: value has no exact Ombry equivalent.\n"},
        {"", header},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(previewText(c.source), c.text);
    }
}

TEST(TesseltConfigurationPreviewTest, ListsSixtyFourDiagnosticsAndCountsTheRest) {
    std::string source;
    // Seventy unknown keys give seventy diagnostics, of which the first 64 are kept in source
    // order and the other 70 - 64 = 6 are only counted.
    for (int i = 0; i < 70; ++i) source += "unknown-key-" + std::to_string(i) + " = 1\n";
    const TesseltConfigurationPreview preview(bytesOf(source));
    EXPECT_EQ(preview.diagnostics.size(), 64u);
    EXPECT_EQ(preview.diagnostics.back().line, 64);
    EXPECT_EQ(preview.omittedDiagnosticCount, 6);
    EXPECT_TRUE(
        preview.text().ends_with("# Source line 64: setting has no supported migration.\n"
                                 "# Additional source diagnostics omitted: 6.\n"));
}

TEST(TesseltConfigurationPreviewTest, RefusesOversizedAndNonTextSources) {
    // The explicit length 16 keeps the NUL: the text with its line feed takes 15 bytes, and a
    // plain C string would end there. The bytes e2 82 begin a three-byte character that the line
    // feed cuts short, and ff occurs nowhere in UTF-8.
    const struct {
        std::string bytes;
        Case failure;
    } cases[] = {
        {std::string(131073, '#'), Case::tooLarge},
        {std::string("font-size = 14\n\0", 16), Case::invalidUTF8},
        {"font-size = \xff\n", Case::invalidUTF8},
        {"font-size = \xe2\x82\n", Case::invalidUTF8},
    };
    for (const auto& c : cases) {
        try {
            TesseltConfigurationPreview preview(bytesOf(c.bytes));
            ADD_FAILURE() << "read " << c.bytes.size() << " bytes";
        } catch (const TesseltConfigurationPreview::Failure& failure) {
            EXPECT_EQ(failure.kind(), c.failure);
        }
    }
    // Exactly 128 * 1024 = 131072 bytes still read, so the limit is inclusive.
    EXPECT_NO_THROW(TesseltConfigurationPreview(bytesOf(std::string(131072, '#'))));
    // The messages are compared word for word, so a change of wording has to be made here as well.
    EXPECT_STREQ(TesseltConfigurationPreview::Failure(Case::tooLarge).what(),
                 "The Tesselt configuration exceeds 128 KiB.");
    EXPECT_STREQ(TesseltConfigurationPreview::Failure(Case::invalidUTF8).what(),
                 "The Tesselt configuration must be UTF-8 text without NUL bytes.");
    EXPECT_STREQ(TesseltConfigurationPreview::Failure(Case::notRegular).what(),
                 "The Tesselt preview requires a regular file.");
    EXPECT_STREQ(TesseltConfigurationPreview::Failure(Case::unreadable).what(),
                 "Could not read the specified Tesselt configuration file.");
}

TEST(TesseltConfigurationPreviewTest, ReadsOnlyBoundedRegularFiles) {
    TemporaryFolder folder("ombry-tesselt");
    const auto regular = folder.path / "config";
    writeFile(regular, "font-size = 14\n");
    const auto full = folder.path / "full";
    writeFile(full, std::string(131072, '#'));
    const auto over = folder.path / "over";
    writeFile(over, std::string(131073, '#'));
    // The link points to a file that reads under its own name, so its refusal shows that a
    // symbolic link is not followed.
    const auto link = folder.path / "link";
    std::filesystem::create_symlink(regular, link);
    const auto fifo = folder.path / "theme.yaml";
    // ASSERT ends the test if the FIFO cannot be made, as the last check would then meet a missing
    // file and get unreadable instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // A directory and a device are refused for their type, while an empty path and a missing file
    // count as unreadable. The path with an embedded NUL is built with its length of 8, or it
    // would be cut to "config" before it reached the reader.
    const struct {
        std::filesystem::path path;
        std::optional<Case> failure;
    } cases[] = {
        {regular, std::nullopt},         {full, std::nullopt},
        {over, Case::tooLarge},          {folder.path, Case::notRegular},
        {link, Case::unreadable},        {folder.path / "missing", Case::unreadable},
        {"", Case::unreadable},          {std::string("config\0x", 8), Case::unreadable},
        {"/dev/null", Case::notRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(readFailure(c.path), c.failure);
    }
    // The assignment and its line feed make 15 bytes, so the source comes back whole.
    EXPECT_EQ(TesseltConfigurationPreview::readSource(regular).size(), 15u);
    EXPECT_EQ(TesseltConfigurationPreview::fromFile(regular).proposed.values.size(), 1u);

    // A FIFO with no writer is refused without waiting for one.
    EXPECT_EQ(readFailure(fifo), Case::notRegular);
}
