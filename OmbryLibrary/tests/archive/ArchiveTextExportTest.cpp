/*
 * Checks how an archive's plain text leaves the library as a text or HTML file. A payload passes
 * through make, which accepts only text archives; data renders the accepted text, and write puts
 * the rendering at a file URL. The tests follow that path: what is accepted, how characters are
 * escaped, what lands on disk and with which permissions, and when a destination is refused. HTML
 * is also read back through a separate parser, so the escaping is judged by what a reader of the
 * file would get.
 */
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>

#include "OmbryLibrary/archive/ArchiveTextExport.h"
#include "OmbryLibrary/archive/ArchivedTabLayout.h"
#include "OmbryLibrary/files/EditorDocument.h"
#include "OmbryLibrary/tests/support/FailureCaseOf.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using Export = ArchiveTextExport;
using Format = ArchiveTextExport::Format;
using Case = ArchiveTextExportFailureCase;
using Testing::TemporaryFolder;

// Leaves terminalState unset on purpose: a text archive is recognised by its engine tag together
// with an empty terminal state, and the first test breaks each of these in turn.
SessionArchivePayload textPayload(std::string text) {
    SessionArchivePayload payload;
    payload.capturedAt = 1;
    payload.engineBuild = "ombry-text-v1";
    payload.fallbackText = std::move(text);
    return payload;
}

// Joins without percent-encoding, so it suits only paths whose characters need none.
std::string urlOf(const fs::path& path) {
    return "file://" + path.string();
}

template <typename Body>
std::optional<Case> exportFailureOf(Body&& body) {
    return Testing::failureCaseOf<Export::Failure>(body);
}

// The text of the HTML file's body as html5lib reads it.
std::string parsedText(const fs::path& file) {
    // The shell sees the script in double quotes and the path in single quotes, so the path must
    // not contain a single quote. Reading as 'rb' and writing through sys.stdout.buffer keeps
    // Python from translating line endings, which the CRLF comparison relies on.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)\n"
        "sys.stdout.buffer.write(''.join(doc.find('body').itertext()).encode('utf-8'))\" '" +
        file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // Appends by count, not as a C string, so a NUL in the output would not cut the text short.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    // A failing script, for instance without html5lib installed, is reported here and not just as
    // a text mismatch.
    EXPECT_EQ(::pclose(pipe), 0);
    return out;
}

TEST(ArchiveTextExportTest, onlyTextArchivesExport) {
    EXPECT_EQ(Export::make(textPayload("out"))->text(), "out");
    // One byte of terminal state is enough to refuse the payload, even with the text tag and some
    // text.
    auto withState = textPayload("out");
    withState.terminalState = {1};
    EXPECT_FALSE(Export::make(withState).has_value());
    auto layout = textPayload("");
    layout.engineBuild = std::string(ArchivedTabLayout::engineBuild);
    layout.terminalState.clear();
    EXPECT_FALSE(Export::make(layout).has_value());
    EXPECT_EQ(Export::formatFromRawValue(1), Format::html);
    EXPECT_EQ(Export::formatFromRawValue(0), Format::plainText);
    EXPECT_FALSE(Export::formatFromRawValue(2).has_value());
    EXPECT_EQ(Export::fileExtension(Format::plainText), "txt");
    EXPECT_EQ(Export::fileExtension(Format::html), "html");
}

TEST(ArchiveTextExportTest, rendering) {
    const std::string prefix(Export::htmlPrefix);
    const std::string suffix(Export::htmlSuffix);
    // The ampersand is escaped once, so a typed "&lt;" comes back as typed. A carriage return
    // becomes "&#13;" because HTML parsers turn a raw CRLF into a single newline; the line feed,
    // the tab and UTF-8 sequences pass unchanged.
    struct Row {
        std::string text;
        std::string html;
    } const rows[] = {
        {"", ""},
        {"a < b & \"c\" \"d\"", "a &lt; b &amp; &quot;c&quot; &quot;d&quot;"},
        {"&lt; typed", "&amp;lt; typed"},
        {"it's > 1\r\n", "it&#39;s &gt; 1&#13;\n"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80\t", "caf\xc3\xa9 \xf0\x9f\x98\x80\t"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Export(row.text).data(Format::plainText), row.text);
        EXPECT_EQ(Export(row.text).data(Format::html), prefix + row.html + suffix);
    }
    // The explicit length keeps the NUL and the "b"; built from the bare literal, the string would
    // be just "a".
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(Export(withNul).data(Format::plainText), withNul);
    EXPECT_EQ(exportFailureOf([&] { Export(withNul).data(Format::html); }),
              Case::unrepresentableHTML);
    // Checks the wording only; the expectation above has already shown that this call throws.
    try {
        Export(withNul).data(Format::html);
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(),
                     "This archived text contains a NUL character. Choose plain text to "
                     "preserve it.");
    }
}

TEST(ArchiveTextExportTest, writesOwnerOnlyFilesThatReadBackAsTheText) {
    TemporaryFolder temporary;
    const std::string text =
        "$ echo \"<b>&amp;</b>\" 'x'\r\n<b>&amp;</b> x\n\tcaf\xc3\xa9 \xf0\x9f\x98\x80\n";
    const Export exported(text);
    const auto plain = temporary.path / "out.txt";
    const auto html = temporary.path / "out.html";
    exported.write(urlOf(plain), Format::plainText);
    // The host "localhost" is accepted like an empty one; another host is refused in the
    // destination test below.
    exported.write("file://localhost" + html.string(), Format::html);
    for (const auto& file : {plain, html}) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // With -s, getfacl skips files that have only the base entries, so grep finds a line just
        // when extended entries exist. The permission bits alone would not show access granted
        // that way.
        EXPECT_EQ(std::system(("getfacl -cs '" + file.string() + "' | grep -q .").c_str()) == 0,
                  false)
            << "extended ACL entries on " << file;
    }
    EXPECT_EQ(Testing::contentsOf(plain), text);
    // Equality here also shows that the prefix and suffix add no text of their own to the body.
    EXPECT_EQ(parsedText(html), text);
    EXPECT_EQ(Testing::contentsOf(html), exported.data(Format::html));
    // An existing file is replaced when it did not change.
    Export("second").write(urlOf(plain), Format::plainText);
    EXPECT_EQ(Testing::contentsOf(plain), "second");
    // Nothing but the two files is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path), fs::directory_iterator()), 2);
}

TEST(ArchiveTextExportTest, aDestinationChangedMeanwhileIsNeverReplaced) {
    TemporaryFolder temporary;
    const auto file = temporary.path / "out.txt";
    Testing::writeFile(file, "before");
    try {
        // The callback runs inside write, after the destination was first looked at and before it
        // would be replaced. Changing the file there makes the later check fail with the
        // document's failure type, not the exporter's.
        Export("archived").write(urlOf(file), Format::plainText, [&] {
            Testing::writeFile(file, "changed");
        });
        ADD_FAILURE() << "replaced a changed file";
    } catch (const EditorDocument::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), EditorDocumentFailureCase::changed);
    }
    EXPECT_EQ(Testing::contentsOf(file), "changed");
    // The count is one, so a refused write leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path), fs::directory_iterator()), 1);
}

TEST(ArchiveTextExportTest, onlyFileURLsAreDestinations) {
    TemporaryFolder temporary;
    const std::string withNul("a\0b", 3);
    // In order: another scheme, no scheme, a foreign host, a path ending in a slash, an encoded
    // NUL, a URL without a path, and an empty string.
    for (const std::string& url :
         {std::string("https://example.com/out.txt"), temporary.path.string() + "/plain-path",
          "file://otherhost" + temporary.path.string() + "/x", urlOf(temporary.path) + "/",
          urlOf(temporary.path) + "/a%00b", std::string("file://"), std::string("")}) {
        SCOPED_TRACE(url);
        // Refused before the text is rendered (which would fail for this one).
        EXPECT_EQ(exportFailureOf([&] { Export(withNul).write(url, Format::html); }),
                  Case::invalidDestination);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path), fs::directory_iterator()), 0);
    try {
        Export("x").write("mailto:x", Format::plainText);
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Choose a file destination for the archive export.");
    }
}

}  // namespace
}  // namespace OmbryLibrary
