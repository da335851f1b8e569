/*
 * Checks how original values are swapped for numbered placeholders and put back into an answer,
 * both in one call and piece by piece. A shared table gives, for one text, the result expected
 * when placeholders in link-like places stay masked and the result when they are restored there
 * too. The one-shot test compares the map with that table, and the streaming test then takes the
 * one-shot result as its reference for split input. Further tests pin the length limits at which
 * the scanner gives up or the stream stops waiting. The tests share one original value, and the
 * helper that registers it has to run on a fresh map so that its number is 1.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ai-core/redaction/AIPlaceholder.h"
#include "ai-core/redaction/AIReidentificationMap.h"
#include "ai-core/redaction/AIStreamingReidentifier.h"

using namespace VarekAICore;

namespace {

// Fifteen bytes long; the size check on the large restored text further down is computed from this
// length.
const std::string A = "ann@example.org";
const AIReidentificationPolicy& outside = AIReidentificationPolicy::outsideLinkTargets;
const AIReidentificationPolicy& everywhere = AIReidentificationPolicy::everywhere;

// Registers the address on an empty map, so it gets number 1. The literal placeholder in the table
// helper and in the streaming tests relies on that number.
AIReidentificationMap mapWithEmail() {
    AIReidentificationMap map;
    EXPECT_EQ(map.placeholder(A, "EMAIL"), "⟦EMAIL_1⟧");
    return map;
}

// An answer, and what it becomes under "outside-link-targets" and under "everywhere".
struct Case {
    std::string text;
    std::string outside;
    std::string everywhere;
};

// "P" in a case stands for the placeholder of A, "A" for A.
std::string expand(std::string text) {
    std::string out;
    // Goes byte by byte, which leaves multi-byte characters intact because their bytes never equal
    // an ASCII letter. Each capital P or A is substituted, so neither letter can stand for itself
    // in a case.
    for (char c : text) {
        if (c == 'P')
            out += "⟦EMAIL_1⟧";
        else if (c == 'A')
            out += A;
        else
            out += c;
    }
    return out;
}

const std::vector<Case>& edgeCases() {
    static const std::vector<Case> cases{
        {"Write to P today", "Write to A today", "Write to A today"},
        {"[mail](mailto:P)", "[mail](mailto:P)", "[mail](mailto:A)"},
        {"[mail](<P>) x", "[mail](<P>) x", "[mail](<A>) x"},
        {"x://y/P", "x://y/P", "x://y/A"},
        {"P/x", "P/x", "A/x"},
        {"P?q", "P?q", "A?q"},
        {"P:80", "P:80", "A:80"},
        {"P.com", "P.com", "A.com"},
        {"P.", "A.", "A."},
        {"P,", "A,", "A,"},
        {"<b P>", "<b P>", "<b A>"},
        {"<b>P</b>", "<b>P</b>", "<b>A</b>"},
        {"<b>P </b>", "<b>A </b>", "<b>A </b>"},
        {"<http://x/P> then", "<http://x/P> then", "<http://x/A> then"},
        {"see href=P x", "see href=P x", "see href=A x"},
        {"<img src=\"P\"> x", "<img src=\"P\"> x", "<img src=\"A\"> x"},
        {"<img src='P'> x", "<img src='P'> x", "<img src='A'> x"},
        {"style url(P) x", "style url(P) x", "style url(A) x"},
        {"[1]: P x", "[1]: P x", "[1]: A x"},
        {"www.x.org/P x", "www.x.org/P x", "www.x.org/A x"},
        {"go to example.com/a then P now", "go to example.com/a then P now",
         "go to example.com/a then A now"},
        {"see https://x\nP one\nP two", "see https://x\nP one\nA two",
         "see https://x\nA one\nA two"},
        {"[x](http://a\nP b)\nP c\nP d", "[x](http://a\nP b)\nP c\nA d",
         "[x](http://a\nA b)\nA c\nA d"},
        {"[1]: http://x\nfoo\nsee P now", "[1]: http://x\nfoo\nsee A now",
         "[1]: http://x\nfoo\nsee A now"},
        {"https://x\r\nP a\nb\nP", "https://x\r\nP a\nb\nA", "https://x\r\nA a\nb\nA"},
        {"https://x\rP a\rb\rP", "https://x\rP a\rb\rA", "https://x\rA a\rb\rA"},
        {"⟦EMAIL_9⟧ x", "⟦EMAIL_9⟧ x", "⟦EMAIL_9⟧ x"},
        {"⟦ P x", "⟦ P x", "⟦ P x"},
        {"a ⟦ b", "a ⟦ b", "a ⟦ b"},
        {"P", "A", "A"},
        {"PP P", "AA A", "AA A"},
    };
    return cases;
}

// Feeds the pieces and finishes; the concatenation of everything returned.
std::string streamed(const AIReidentificationMap& map, const AIReidentificationPolicy& policy,
                     const std::vector<std::string>& pieces) {
    AIStreamingReidentifier reidentifier(map, policy);
    std::string out;
    for (const auto& piece : pieces) out += reidentifier.feed(piece);
    out += reidentifier.finish();
    // After the finish nothing may be left in the held-back tail, or text would be lost from the
    // end of the answer.
    EXPECT_TRUE(reidentifier.pending().empty());
    return out;
}

}  // namespace

// Numbers run separately per label, so the first phone gets 1 although an e-mail already exists.
// Asking again for a known pair of value and label returns its old placeholder and uses up no
// number.
TEST(AIReidentificationMapTest, PlaceholdersAreNumberedPerLabelAndNeverPrinted) {
    AIReidentificationMap map;
    EXPECT_TRUE(map.isEmpty());
    EXPECT_EQ(map.placeholder("a@x.org", "EMAIL"), "⟦EMAIL_1⟧");
    EXPECT_EQ(map.placeholder("+33 6 12 34 56 78", "PHONE"), "⟦PHONE_1⟧");
    EXPECT_EQ(map.placeholder("b@x.org", "EMAIL"), "⟦EMAIL_2⟧");
    EXPECT_EQ(map.placeholder("a@x.org", "EMAIL"), "⟦EMAIL_1⟧");
    // The same value under another label is a separate entry with its own number.
    EXPECT_EQ(map.placeholder("a@x.org", "OTHER"), "⟦OTHER_1⟧");
    EXPECT_EQ(map.placeholder("A@x.org", "EMAIL"), "⟦EMAIL_3⟧");  // compared exactly
    // Six calls, but the repeated address under the same label adds nothing, which leaves five
    // entries.
    EXPECT_EQ(map.count(), 5u);
    AIReidentificationMap three;
    for (const char* original : {"a", "b", "c"}) three.placeholder(original, "X");
    EXPECT_EQ(three.description(), "AIReidentificationMap(count: 3, <redacted>)");
    std::ostringstream printed;
    printed << map;
    // Printing must reveal neither an original nor a placeholder, since a map may end up in a log.
    EXPECT_EQ(printed.str().find("x.org"), std::string::npos);
    EXPECT_EQ(printed.str().find("⟦"), std::string::npos);
    AIReidentificationMap copy = map;
    EXPECT_EQ(copy, map);
    // Equal maps must hash equally, or lookups in unordered containers would miss them.
    EXPECT_EQ(std::hash<AIReidentificationMap>()(copy), std::hash<AIReidentificationMap>()(map));
    // Adding to the copy must leave the source alone, so the two differ from here on.
    copy.placeholder("d", "X");
    EXPECT_NE(copy, map);
}

TEST(AIReidentificationMapTest, EdgeCasesUnderBothPolicies) {
    const AIReidentificationMap map = mapWithEmail();
    for (const auto& [text, outsideResult, everywhereResult] : edgeCases()) {
        EXPECT_EQ(map.reidentify(expand(text), "", outside), expand(outsideResult)) << text;
        EXPECT_EQ(map.reidentify(expand(text), "", everywhere), expand(everywhereResult)) << text;
    }
    // Any other raw value behaves as "outside-link-targets".
    EXPECT_EQ(map.reidentify(expand("P/x"), "", AIReidentificationPolicy("Everywhere")),
              expand("P/x"));
    // The preceding text sets the scanner's state.
    EXPECT_EQ(map.reidentify(expand("P)"), "[a](", outside), expand("P)"));
    // The link is already closed, but it stands on the same line, so the placeholder after it is
    // still left alone.
    EXPECT_EQ(map.reidentify(expand("P x"), "[a](b) ", outside), expand("P x"));
    // Plain lines before the answer leave the state clear, so restoring works as at the start of a
    // text.
    EXPECT_EQ(map.reidentify(expand("P x"), "one\ntwo\n", outside), expand("A x"));
    // An empty map knows no original for the placeholder, so the text comes back unchanged even
    // under the wider policy.
    EXPECT_EQ(AIReidentificationMap().reidentify(expand("P x"), "", everywhere), expand("P x"));
}

TEST(AIReidentificationMapTest, LongRunsLeaveTheScannerUnclear) {
    const AIReidentificationMap map = mapWithEmail();
    // A token past 2048 characters, and a line past 4096 characters, before the placeholder.
    EXPECT_EQ(map.reidentify(std::string(2049, 'x') + expand("P x"), "", outside),
              std::string(2049, 'x') + expand("P x"));
    // Exactly 2048 characters are still within the token limit, and the space then ends the token.
    EXPECT_EQ(map.reidentify(std::string(2048, 'x') + expand(" P x"), "", outside),
              std::string(2048, 'x') + expand(" A x"));
    // Five characters per round stop at 4100, just past the line limit. The words are short, so
    // the token limit plays no part here.
    std::string words;
    while (words.size() < 4096) words += "word ";
    EXPECT_EQ(map.reidentify(words + expand("P x"), "", outside), words + expand("P x"));
    // 4090 characters plus one space put the placeholder after 4091, still inside the line limit.
    EXPECT_EQ(map.reidentify(words.substr(0, 4090) + expand(" P x"), "", outside),
              words.substr(0, 4090) + expand(" A x"));
}

TEST(AIReidentificationMapTest, StreamingGivesTheOneShotResultForEverySplitPoint) {
    const AIReidentificationMap map = mapWithEmail();
    for (const AIReidentificationPolicy* policy : {&outside, &everywhere}) {
        for (const auto& edge : edgeCases()) {
            // A stray bracket before a placeholder: streaming holds back only from the last "⟦",
            // so the placeholder is judged on its own once the stray one has gone out.
            if (edge.text.starts_with("⟦ ")) continue;
            const std::string text = expand(edge.text);
            // The one-shot result is the reference: however the text is cut, the joined pieces
            // have to equal it.
            const std::string oneShot = map.reidentify(text, "", *policy);
            // Both ends are included, so an empty first or last piece is covered. Cuts also fall
            // inside the three UTF-8 bytes of a bracket.
            for (std::size_t split = 0; split <= text.size(); ++split)
                EXPECT_EQ(streamed(map, *policy, {text.substr(0, split), text.substr(split)}),
                          oneShot)
                    << edge.text << " split at byte " << split;
            std::vector<std::string> bytes;
            for (char c : text) bytes.emplace_back(1, c);
            EXPECT_EQ(streamed(map, *policy, bytes), oneShot) << edge.text << " byte by byte";
        }
    }
}

TEST(AIReidentificationMapTest, StreamingHoldsBackOnlyWhatMayStillBecomeAPlaceholder) {
    const AIReidentificationMap map = mapWithEmail();
    AIStreamingReidentifier split(map, outside);
    // Text before the open bracket goes out at once; only the unfinished placeholder is kept until
    // the next piece completes it.
    EXPECT_EQ(split.feed("Contact ⟦EM"), "Contact ");
    EXPECT_EQ(split.feed("AIL_1⟧ now"), "ann@example.org now");
    AIStreamingReidentifier stray(map, outside);
    // The second bracket shows that the first was plain text, so the first is released. The closed
    // placeholder still waits for what follows it.
    EXPECT_EQ(stray.feed("⟦ ⟦EMAIL_1⟧"), "⟦ ");
    EXPECT_EQ(stray.feed(" x"), "ann@example.org x");
    AIStreamingReidentifier waiting(map, outside);
    EXPECT_EQ(waiting.feed("Contact ⟦EMAIL_1⟧"), "Contact ");
    // A full stop does not decide yet: "com" could follow and make it a host name. The finish
    // settles it as the end of a sentence.
    EXPECT_EQ(waiting.feed("."), "");
    EXPECT_EQ(waiting.finish(), "ann@example.org.");
    // A second finish has nothing left to give and must not repeat the tail.
    EXPECT_EQ(waiting.finish(), "");
}

TEST(AIReidentificationMapTest, TailLimitsAtTheirBoundaries) {
    const AIReidentificationMap map = mapWithEmail();
    // Unclosed: a tail of 64 characters waits, one of 65 goes out with its bracket as text.
    AIStreamingReidentifier unclosed(map, outside);
    // The limit counts characters, not bytes: the bracket is one character of three bytes, and
    // with 63 letters it makes 64.
    EXPECT_EQ(unclosed.feed("a ⟦" + std::string(63, 'x')), "a ");
    EXPECT_EQ(unclosed.pending(), "⟦" + std::string(63, 'x'));
    EXPECT_EQ(unclosed.feed("x"), "⟦" + std::string(64, 'x'));
    EXPECT_EQ(unclosed.pending(), "");
    // Closed without white space after it: 256 characters wait, 257 go out unrestored.
    const std::string placeholder = "⟦EMAIL_1⟧";  // 9 characters
    AIStreamingReidentifier closed(map, outside);
    // 9 + 247 = 256 characters, the longest closed tail that still waits. The next letter makes
    // 257 and forces it out.
    EXPECT_EQ(closed.feed("a " + placeholder + std::string(247, 'x')), "a ");
    EXPECT_EQ(closed.feed("x"), placeholder + std::string(248, 'x'));
    // Everywhere, the released tail is restored all the same.
    AIStreamingReidentifier released(map, everywhere);
    EXPECT_EQ(released.feed(placeholder + std::string(247, 'x')), "");
    EXPECT_EQ(released.feed("x"), A + std::string(248, 'x'));
    // White space after the closing bracket releases the tail at once.
    AIStreamingReidentifier spaced(map, outside);
    // The ideographic space is not ASCII, yet it has to count as white space here.
    EXPECT_EQ(spaced.feed(placeholder + "\u3000"), A + "\u3000");
}

TEST(AIReidentificationMapTest, AScalarSplitBetweenPiecesWaitsForItsBytes) {
    const AIReidentificationMap map = mapWithEmail();
    std::string text = expand("Contact P now é");
    // Starts at 1 and stops before the end, so both pieces hold bytes and each inner byte boundary
    // is tried.
    for (std::size_t split = 1; split < text.size(); ++split)
        EXPECT_EQ(streamed(map, outside, {text.substr(0, split), text.substr(split)}),
                  expand("Contact A now é"));
}

TEST(AIReidentificationMapTest, HostileAnswersStayLinear) {
    const AIReidentificationMap map = mapWithEmail();
    // Megabytes of opening brackets, with and without a closing one at the end.
    std::string brackets;
    // 524288 brackets of three bytes each, about 1.5 MB. Scanning the rest of the text again from
    // each bracket would take some 137 billion steps.
    for (int i = 0; i < 1 << 19; ++i) brackets += AIPlaceholder::opening;
    EXPECT_EQ(map.reidentify(brackets, "", outside), brackets);
    EXPECT_EQ(map.reidentify(brackets + "⟧", "", outside), brackets + "⟧");
    std::string many;
    for (int i = 0; i < 1 << 16; ++i) many += "⟦EMAIL_1⟧";
    std::string restored = map.reidentify(many + " ", "", everywhere);
    // 65536 placeholders become 15 bytes each, and the trailing space adds one: 983041 bytes.
    EXPECT_EQ(restored.size(), (A.size() << 16) + 1);
    // Invalid UTF-8 passes through as it was.
    EXPECT_EQ(map.reidentify("\xFF " + expand("P") + " \xC0", "", outside), "\xFF " + A + " \xC0");
    AIStreamingReidentifier streaming(map, outside);
    std::string out;
    for (int i = 0; i < 1000; ++i) out += streaming.feed("⟦⟦⟦⟦");
    out += streaming.finish();
    // 1000 pieces of four brackets must come out complete, with none dropped or doubled while they
    // were being held back.
    EXPECT_EQ(out.size(), 4000 * AIPlaceholder::opening.size());
}
