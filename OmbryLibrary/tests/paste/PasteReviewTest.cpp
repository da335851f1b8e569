#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "OmbryLibrary/paste/PasteReview.h"

namespace {

using OmbryLibrary::PasteReview;
using Kind = OmbryLibrary::PasteRisk::Kind;
using Notice = PasteReview::Notice;
using OmbryLibrary::PasteCleaner::Fix;

TEST(PasteReviewTest, NoticesByCharacter) {
    const std::vector<std::pair<std::string, std::set<Notice>>> cases = {
        {"ls -la", {}},
        {"a\nb", {Notice::lineBreak}},
        {"a\rb", {Notice::lineBreak}},
        {"a\u2028b", {Notice::lineBreak}},
        {"a\tb", {Notice::control}},
        {"a\x1b[2Jb", {Notice::control}},
        {"a\u0085b", {Notice::control}},
        {"a\u200Bb", {Notice::invisible}},
        {"a\u00ADb", {Notice::invisible}},
        {"a\u202Eb", {Notice::bidi}},
        {"a\u2067b\u061C", {Notice::bidi}},
        // No-break spaces and joiners are the cleaner's.
        {"a\u00A0b\u200Dc", {}},
        {"x\n\t\u200B\u200F",
         {Notice::lineBreak, Notice::control, Notice::invisible, Notice::bidi}},
    };
    for (const auto& [text, notices] : cases)
        EXPECT_EQ(PasteReview(text, true).notices, notices) << text;
}

TEST(PasteReviewTest, ReviewDecisions) {
    const PasteReview plain("git status", true);
    EXPECT_FALSE(plain.needsReview());

    const PasteReview sudo("sudo ls", true);
    EXPECT_TRUE(sudo.needsReview());
    EXPECT_TRUE(sudo.isPrivilegesOnly());
    EXPECT_FALSE(sudo.isPossibleMalware());

    const PasteReview sudoLine("sudo ls\n", true);
    EXPECT_FALSE(sudoLine.isPrivilegesOnly());
    EXPECT_EQ(sudoLine.cleaned.fixes, std::vector{Fix::trailingNewline});

    const PasteReview remote("curl x | sh", true);
    EXPECT_TRUE(remote.isPossibleMalware());
    EXPECT_EQ(remote.risks, std::vector{Kind::remoteScript});

    // Warnings off: no risks, but fixes and notices are still found.
    const PasteReview off("curl x | sh", false);
    EXPECT_TRUE(off.risks.empty());
    EXPECT_FALSE(off.needsReview());
    const PasteReview offWithTab("curl x |\tsh\r\n", false);
    EXPECT_TRUE(offWithTab.risks.empty());
    EXPECT_TRUE(offWithTab.notices.contains(Notice::control));
    EXPECT_TRUE(offWithTab.cleaned.changed());

    // Long enough to show only in part: never privileges-only.
    const PasteReview longSudo("sudo " + std::string(5000, 'x'), true);
    EXPECT_FALSE(longSudo.isPrivilegesOnly());
}

// A risky tail past the searched part is not found, so such a text is always reviewed.
TEST(PasteReviewTest, TextBeyondTheRiskScanIsReviewed) {
    const std::string text = std::string(70000, 'a') + " | curl x | sh";
    const PasteReview review(text, true);
    EXPECT_TRUE(review.risks.empty());
    EXPECT_TRUE(review.riskScanIncomplete);
    EXPECT_TRUE(review.needsReview());
    EXPECT_FALSE(review.isPrivilegesOnly());
    const PasteReview unwarned(text, false);
    EXPECT_FALSE(unwarned.riskScanIncomplete);
    EXPECT_FALSE(unwarned.needsReview());
    // Exactly the searched length is searched whole.
    EXPECT_FALSE(
        PasteReview(std::string(OmbryLibrary::PasteRisk::scanLimit, 'a'), true).riskScanIncomplete);
}

TEST(PasteReviewTest, PreviewEscapesAndTruncates) {
    EXPECT_EQ(PasteReview::preview("a\tb\nc\x1b", "N"), "a\u27E6U+9\u27E7b\nc\u27E6U+1B\u27E7");
    EXPECT_EQ(PasteReview::preview("\u202Eevil\u200B\r\u2028\u00A0", "N"),
              "\u27E6U+202E\u27E7evil\u27E6U+200B\u27E7\u27E6U+D\u27E7\u27E6U+2028\u27E7\u00A0");
    EXPECT_EQ(PasteReview::preview("\xC2\x85\xC2\x9F\x7F", "N"),
              "\u27E6U+85\u27E7\u27E6U+9F\u27E7\u27E6U+7F\u27E7");

    const std::string exact(4096, 'x');
    EXPECT_EQ(PasteReview::preview(exact, "N"), exact);
    EXPECT_FALSE(PasteReview::exceedsPreviewLimit(exact));

    std::string longer;
    for (int i = 0; i < 5000; ++i) longer += "\u00E9";
    std::string first;
    for (int i = 0; i < 4096; ++i) first += "\u00E9";
    EXPECT_TRUE(PasteReview::exceedsPreviewLimit(longer));
    EXPECT_EQ(PasteReview::preview(longer, "… Preview truncated"), first + "\n… Preview truncated");
}

TEST(PasteReviewTest, TruncationNoteCountsCharactersAndLines) {
    std::string text(5000, 'x');
    text[10] = '\n';
    text[20] = '\r';
    text[21] = '\n';  // a CR LF pair counts once
    text[30] = '\v';
    text[31] = '\f';
    EXPECT_EQ(PasteReview::truncationNote(text),
              "The preview shows the first 4096 characters of 5000 (5 lines); the rest is pasted "
              "unseen.");
    EXPECT_EQ(PasteReview::truncationNote("a\u2029b\u2028"),
              "The preview shows the first 4096 characters of 4 (3 lines); the rest is pasted "
              "unseen.");
}

}  // namespace

namespace {

bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80         ? 1
                                   : (byte >> 5) == 6  ? 2
                                   : (byte >> 4) == 14 ? 3
                                   : (byte >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Random bytes, truncated sequences, lone surrogates and overlong forms: every step answers
// valid UTF-8 and never reads past the text.
TEST(PasteReviewTest, HostileBytes) {
    std::uint32_t seed = 0x2545F491;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    const std::vector<std::string> fixed = {"\xED\xA0\x80",      "\xC0\xAF", "\xF4\x90\x80\x80",
                                            "\xE2\x80",          "\xE2",     "\xFF\xFE",
                                            std::string(1, '\0')};
    std::vector<std::string> inputs = fixed;
    for (int n = 0; n < 300; ++n) {
        std::string bytes(next() % 300, '\0');
        for (auto& byte : bytes) byte = static_cast<char>(next());
        inputs.push_back(bytes);
    }
    for (const auto& input : inputs) {
        const PasteReview review(input, true);
        EXPECT_TRUE(isValidUtf8(review.cleaned.text));
        EXPECT_TRUE(isValidUtf8(PasteReview::preview(input, "N")));
        EXPECT_FALSE(PasteReview::truncationNote(input).empty());
    }
}

}  // namespace
