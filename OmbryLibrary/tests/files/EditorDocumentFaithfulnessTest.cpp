// Open, edit one line, save: every byte the edit did not touch stays as it was, in every
// encoding and line-ending style; and the edge cases of encoding detection and the size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OmbryLibrary/files/EditorDocument.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

using OmbryLibrary::EditorDocument;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Encoding = EditorDocument::Encoding;
using Case = EditorDocument::Failure::Case;

namespace {

// The size is passed because UTF-16 text is full of NULs, and a string built from the pointer
// alone would stop at the first one.
std::string bytes(const char* data, std::size_t size) {
    return std::string(data, size);
}

// Turns a thrown Failure into its case so that a table can compare it, with nullopt for success.
// Exceptions of other types pass through and fail the test.
std::optional<Case> failureOf(auto&& action) {
    try {
        action();
        return std::nullopt;
    } catch (const EditorDocument::Failure& failure) {
        return failure.failureCase();
    }
}

}  // namespace

TEST(EditorDocumentFaithfulnessTest, EditingOneLineKeepsEveryOtherByte) {
    struct Row {
        const char* name;
        std::string before;
        std::optional<Encoding> requested;
        std::string edited;  // the file after "two" became "2"
    };
    // In the UTF-16 LE row "two" takes 6 bytes and "2" takes 2, so 16 bytes become 12. Some
    // literals are split because an escape would swallow the next character: "\0" followed by "2"
    // would read as the single octal escape \02.
    const Row rows[] = {
        {"UTF-8", "one\ntwo\nthree\n", std::nullopt, "one\n2\nthree\n"},
        {"UTF-8, no final line break", "one\ntwo\nthree", std::nullopt, "one\n2\nthree"},
        {"UTF-8 with mark", "\xEF\xBB\xBFone\ntwo\n", std::nullopt, "\xEF\xBB\xBFone\n2\n"},
        {"CRLF", "one\r\ntwo\r\nthree\r\n", std::nullopt, "one\r\n2\r\nthree\r\n"},
        {"CR", "one\rtwo\rthree", std::nullopt, "one\r2\rthree"},
        {"no-break space",
         "a\xC2\xA0"
         "b\ntwo\n",
         std::nullopt,
         "a\xC2\xA0"
         "b\n2\n"},
        {"mixed endings and separators", "a\r\nb\rtwo\n\xE2\x80\xA8\n", std::nullopt,
         "a\r\nb\r2\n\xE2\x80\xA8\n"},
        {"UTF-16 LE", bytes("\xFF\xFEo\0\n\0t\0w\0o\0\r\0\n\0", 16), std::nullopt,
         bytes("\xFF\xFEo\0\n\0"
               "2\0\r\0\n\0",
               12)},
        {"UTF-16 BE", bytes("\xFE\xFF\0o\0\n\0t\0w\0o", 12), std::nullopt,
         bytes("\xFE\xFF\0o\0\n\0"
               "2",
               8)},
        {"Latin-1 after the question", "caf\xE9\ntwo\n\xA0\n", Encoding::latin1,
         "caf\xE9\n2\n\xA0\n"},
    };
    TemporaryFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = folder.path / "file.txt";
        writeFile(file, row.before);
        ::chmod(file.c_str(), 0640);
        // The inode is recorded before the save, so a save that wrote a new file and renamed it
        // over the old one would show up below.
        struct stat before {};
        ::stat(file.c_str(), &before);
        // Only the Latin-1 row asks for an encoding; the others leave it to detection. A lone 0xE9
        // before a line break is not valid UTF-8, so that row could not be opened without asking.
        auto document = EditorDocument::open(file, row.requested);
        std::string text = document.text();
        const auto at = text.find("two");
        // Stops before replace, which throws std::out_of_range when given npos as the position.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 3, "2");
        document.save(text);
        EXPECT_EQ(contentsOf(file), row.edited);
        struct stat after {};
        ::stat(file.c_str(), &after);
        // Rewritten in place: same inode and permissions, no recovery copy left behind.
        EXPECT_EQ(after.st_ino, before.st_ino);
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        // The braces make an end iterator, so this counts the folder's entries: file.txt and
        // nothing else.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
        // Saving again after the save proves the document describes what it wrote.
        document.save(document.text());
        // The second save would be refused as a change by someone else if the document still held
        // the bytes or file state from before the first one.
        EXPECT_EQ(contentsOf(file), row.edited);
    }
}

TEST(EditorDocumentFaithfulnessTest, DetectionAndLimits) {
    TemporaryFolder folder;
    const auto file = folder.path / "f";
    // A row with a failure leaves out the last two members, which are compared only when the file
    // opens.
    struct Row {
        const char* name;
        std::string content;
        std::optional<Encoding> requested;
        std::optional<Case> failure;
        Encoding encoding = Encoding::utf8;
        std::string text = {};
    };
    // A NUL counts as binary in each encoding tried here, even where it decodes properly. In the
    // surrogate row the bytes 00 D8 form the unit 0xD800, which needs a partner. The odd-length
    // row has 3 bytes after its mark, one and a half units. The limit itself is allowed; one byte
    // more is not.
    const Row rows[] = {
        {"empty", "", std::nullopt, std::nullopt, Encoding::utf8, ""},
        {"only a UTF-16 LE mark", "\xFF\xFE", std::nullopt, std::nullopt, Encoding::utf16LE, ""},
        {"UTF-8 mark read as plain UTF-8", "\xEF\xBB\xBFx", Encoding::utf8, std::nullopt,
         Encoding::utf8, "\xEF\xBB\xBFx"},
        {"invalid UTF-8", "caf\xE9", std::nullopt, Case::unsupportedEncoding},
        {"UTF-16 odd length",
         bytes("\xFF\xFE"
               "a\0b",
               5),
         std::nullopt, Case::unsupportedEncoding},
        {"UTF-16 lone surrogate", bytes("\xFF\xFE\x00\xD8", 4), std::nullopt,
         Case::unsupportedEncoding},
        {"NUL in UTF-8", bytes("a\0", 2), std::nullopt, Case::binary},
        {"NUL as Latin-1", bytes("a\0", 2), Encoding::latin1, Case::binary},
        {"NUL in UTF-16", bytes("\xFF\xFE\0\0", 4), std::nullopt, Case::binary},
        {"exactly the limit", std::string(EditorDocument::maximumBytes, 'a'), std::nullopt,
         std::nullopt, Encoding::utf8, std::string(EditorDocument::maximumBytes, 'a')},
        {"one byte over", std::string(EditorDocument::maximumBytes + 1, 'a'), std::nullopt,
         Case::tooLarge},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(file, row.content);
        // This open only reports the failure and drops its document. Rows that should succeed are
        // opened again below to look at the result.
        EXPECT_EQ(failureOf([&] { EditorDocument::open(file, row.requested); }), row.failure);
        if (row.failure) continue;
        const auto document = EditorDocument::open(file, row.requested);
        EXPECT_EQ(document.encoding(), row.encoding);
        EXPECT_EQ(document.text(), row.text);
        EXPECT_FALSE(document.isNew());
    }

    // A file without a mark read as UTF-16 is written back with its mark.
    writeFile(file, bytes("a\0", 2));
    // Without a mark the two bytes "a\0" would be taken as UTF-8 and refused for the NUL, so the
    // encoding has to be requested. Saving puts FF FE in front, which makes 4 bytes.
    auto marked = EditorDocument::open(file, Encoding::utf16LE);
    marked.save(marked.text());
    EXPECT_EQ(contentsOf(file), bytes("\xFF\xFE"
                                      "a\0",
                                      4));

    // Text that encodes past the limit is refused and the file stays.
    writeFile(file, "small\n");
    auto document = EditorDocument::open(file);
    // The text alone is two bytes under the limit, but the UTF-8 mark adds three, so the encoded
    // result is one byte over. The limit therefore applies to the encoded bytes and not to the
    // text.
    EXPECT_EQ(failureOf([&] {
                  document.save(std::string(EditorDocument::maximumBytes - 2, 'a'),
                                Encoding::utf8BOM);
              }),
              Case::tooLarge);
    EXPECT_EQ(contentsOf(file), "small\n");
    // E2 82 AC is the euro sign, U+20AC, and Latin-1 ends at U+00FF. The save must fail rather
    // than write a substitute character.
    EXPECT_EQ(failureOf([&] { document.save("\xE2\x82\xAC", Encoding::latin1); }),
              Case::unrepresentable);
    EXPECT_EQ(contentsOf(file), "small\n");
    // Two refused saves, each with another encoding, leave the document's own text as it was
    // opened.
    EXPECT_EQ(document.text(), "small\n");
}

TEST(EditorDocumentFaithfulnessTest, EncodingNamesAndSentences) {
    // Each encoding's name must lead back to the same encoding.
    for (auto encoding : EditorDocument::allEncodings)
        EXPECT_EQ(EditorDocument::encodingNamed(EditorDocument::rawValue(encoding)), encoding);
    // A name without a byte order is ambiguous and is not accepted.
    EXPECT_EQ(EditorDocument::encodingNamed("utf16"), std::nullopt);
    // ENOSPC has a sentence of its own, while other errors show their number. The numbers expected
    // below, 13 and 11, are the Linux values of EACCES and EWOULDBLOCK.
    EXPECT_STREQ(
        EditorDocument::Failure(Case::backupUnavailable, ENOSPC).what(),
        "There is not enough space for the recovery copy. The original file is unchanged.");
    EXPECT_STREQ(
        EditorDocument::Failure(Case::backupUnavailable, EACCES).what(),
        "Ombry could not create the recovery copy (errno 13). The original file is unchanged.");
    EXPECT_STREQ(EditorDocument::Failure(Case::io, EWOULDBLOCK).what(),
                 "File operation failed (errno 11).");
    EXPECT_STREQ(EditorDocument::Failure::recovery("/tmp/.ombry-recovery-X").what(),
                 "Saving failed. The original bytes are preserved in /tmp/.ombry-recovery-X. Keep "
                 "this recovery file.");
}

TEST(EditorDocumentFaithfulnessTest, HostileBytesOpenLosslessOrNotAtAll) {
    TemporaryFolder folder;
    const auto file = folder.path / "hostile";
    // The fixed seed makes each run produce the same files, so a failing round can be repeated.
    std::uint32_t state = 12345;
    // A linear congruential generator; the unsigned arithmetic wraps modulo 2^32, which is well
    // defined.
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    const char* const prefixes[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    for (int round = 0; round < 400; ++round) {
        // The four prefixes take turns, so 100 rounds each start with no mark, the UTF-8 mark and
        // the two UTF-16 marks. Otherwise random bytes would rarely begin with one.
        std::string content = prefixes[round % 4];
        // Lengths run from 0 to 63, so empty files and odd UTF-16 lengths occur too. The bytes
        // come from the top of the state, because the low bits of such a generator repeat after a
        // short cycle.
        const auto length = next() % 64;
        for (std::uint32_t index = 0; index < length; ++index)
            content.push_back(static_cast<char>(next() >> 24));
        writeFile(file, content);
        // The first entry, nullopt, tries detection; after it each encoding is requested by name
        // on the same bytes.
        std::vector<std::optional<Encoding>> tried{std::nullopt};
        for (auto encoding : EditorDocument::allEncodings) tried.push_back(encoding);
        for (const auto& requested : tried) {
            // Optional because the document is assigned inside the try block and used after it.
            std::optional<EditorDocument> document;
            try {
                document = EditorDocument::open(file, requested);
            } catch (const EditorDocument::Failure&) {
                // Refusing to open must not touch the file either.
                EXPECT_EQ(contentsOf(file), content);
                continue;
            }
            // Whatever opens writes back exactly what was read (a mark only ever added in front).
            document->save(document->text());
            const auto written = contentsOf(file);
            const auto mark = EditorDocument::byteOrderMark(document->encoding());
            // The second form covers a file without a mark that was opened in an encoding which
            // writes one.
            EXPECT_TRUE(written == content || written == std::string(mark) + content);
            // The save may have added a mark, so the original bytes are put back before the next
            // encoding is tried.
            writeFile(file, content);
        }
    }
}
