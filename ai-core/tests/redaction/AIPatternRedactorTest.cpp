/*
 * Exercises the redactor that replaces personal data in text with numbered placeholders and keeps
 * the originals in a map. Text goes through the default rules, and the tests compare both the
 * rewritten text and what the map stored, since matching works on a normalised form while the
 * original must come back exactly as written. Some tests call the checksum functions directly or
 * build a redactor with a single rule, which keeps the other rules from claiming the same digits.
 * The last test feeds in malformed, very large and very slow input.
 */
#include <string>
#include <vector>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/redaction/AIPatternRedactor.h"
#include "ai-core/redaction/AIRedactionChecks.h"
#include "ai-core/redaction/MatchingText.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;

namespace {

const std::string address = "jean.dupont+news@mail.example.fr";

// A new redactor is built on every call, so numbering that continues from one call to the next
// comes from the map alone.
std::string redacted(const std::string& text, AIReidentificationMap& map) {
    return AIPatternRedactor(AIPatternRedactor::defaultRules()).redact(text, map);
}

// Uses a throwaway map, so numbering starts at 1 and the originals are lost.
std::string redacted(const std::string& text) {
    AIReidentificationMap map;
    return redacted(text, map);
}

std::string original(const AIReidentificationMap& map, const std::string& placeholder) {
    auto found = map.originals().find(placeholder);
    return found == map.originals().end() ? "<none>" : found->second;
}

// An empty original means that the map is not inspected, either because nothing should be redacted
// or because the row is only about the text.
struct Case {
    std::string input;
    std::string expected;
    std::string original;  // of the first placeholder, when one is expected
};

void expectCases(const std::vector<Case>& cases) {
    for (const auto& [input, expected, originalText] : cases) {
        AIReidentificationMap map;
        EXPECT_EQ(redacted(input, map), expected) << input;
        if (!originalText.empty()) {
            // Stops here when nothing was stored, because the next line would otherwise
            // dereference the end of an empty map. This leaves the helper, so the remaining rows
            // are not run.
            ASSERT_FALSE(map.originals().empty()) << input;
            EXPECT_EQ(map.originals().begin()->second, originalText) << input;
        }
    }
}

}  // namespace

TEST(AIPatternRedactorTest, PlaceholdersAreNumberedPerLabelAndSharedThroughOneMap) {
    // One map serves the whole test: a repeated address keeps its number, and a new one gets the
    // next.
    AIReidentificationMap map;
    EXPECT_EQ(redacted("Mail " + address + " now", map), "Mail ⟦EMAIL_1⟧ now");
    EXPECT_EQ(original(map, "⟦EMAIL_1⟧"), address);
    EXPECT_EQ(redacted(address + " and " + address, map), "⟦EMAIL_1⟧ and ⟦EMAIL_1⟧");
    EXPECT_EQ(redacted("then b@example.org", map), "then ⟦EMAIL_2⟧");
    // These ten addresses take numbers 3 to 12, which explains the final count of 12. The IBAN
    // still starts at 1, as each label has its own counter.
    for (int i = 0; i < 10; ++i) redacted("u" + std::to_string(i) + "@example.com", map);
    EXPECT_EQ(redacted("FR76 3000 6000 0112 3456 7890 189", map), "⟦IBAN_1⟧");
    EXPECT_EQ(map.counters().at("EMAIL"), 12u);
}

TEST(AIPatternRedactorTest, ReservedBracketsAreNeutralised) {
    // Brackets already in the input are turned into plain ones, so text that merely looks like a
    // placeholder cannot be confused with one made by the redactor.
    EXPECT_EQ(redacted("see ⟦EMAIL_1⟧ here"), "see [EMAIL_1] here");
    EXPECT_EQ(AIPatternRedactor::neutralizePlaceholderBrackets("⟦⟦a⟧⟧"), "[[a]]");
}

TEST(AIPatternRedactorTest, TheExamplesOfEachRule) {
    // Full-width digits and letters are matched, yet the map keeps them full-width. The card rule
    // takes 16 digits and leaves the trailing 123. The NIR rows ending in 00 and 99 share all
    // their other digits and are both redacted, so the last two digits are not checked against the
    // rest. An IP address with zero-padded parts is not taken.
    expectCases({
        {"FR76 3000 6000 0112 3456 7890 189", "⟦IBAN_1⟧", "FR76 3000 6000 0112 3456 7890 189"},
        {"card 4111 1111 1111 1111 123 end", "card ⟦CARD_1⟧ 123 end", "4111 1111 1111 1111"},
        {"４１１１－１１１１－１１１１－１１１１", "⟦CARD_1⟧",
         "４１１１－１１１１－１１１１－１１１１"},
        {"ｊｏｈｎ＠ｅｘａｍｐｌｅ．ｃｏｍ", "⟦EMAIL_1⟧", "ｊｏｈｎ＠ｅｘａｍｐｌｅ．ｃｏｍ"},
        {"2.84.12.76.451.089.00", "⟦NIR_1⟧", "2.84.12.76.451.089.00"},
        {"2.84.12.76.451.089.99", "⟦NIR_1⟧", ""},
        {"host 192.168.001.010 kept", "host 192.168.001.010 kept", ""},
        {"host 192.168.1.10 now", "host ⟦IP_1⟧ now", "192.168.1.10"},
    });
    // The same IBAN with its last digit changed fails the checksum and stays.
    EXPECT_EQ(AIPatternRedactor({AIRedactionRule::iban()})
                  .redact("FR76 3000 6000 0112 3456 7890 188")
                  .first,
              "FR76 3000 6000 0112 3456 7890 188");
}

TEST(AIPatternRedactorTest, PublishedIBANsOfSeveralCountriesAndEachWithOneDigitChanged) {
    const std::vector<std::string> ibans{
        "DE89 3704 0044 0532 0130 00",
        "GB29 NWBK 6016 1331 9268 19",
        "FR14 2004 1010 0505 0001 3M02 606",
        "ES91 2100 0418 4502 0005 1332",
        "NL91 ABNA 0417 1643 00",
        "BE68 5390 0754 7034",
        "CH93 0076 2011 6238 5295 7",
        "IT60 X054 2811 1010 0000 0123 456",
        "GB82WEST12345698765432",
        "AT61-1904-3002-3457-3201",
    };
    AIReidentificationMap map;
    std::string text;
    std::string expected;
    for (std::size_t i = 0; i < ibans.size(); ++i) {
        EXPECT_TRUE(AIRedactionChecks::isValidIBAN(ibans[i])) << ibans[i];
        // The full stop directly after each number must stay outside the placeholder.
        text += "pay " + ibans[i] + ".\n";
        expected += "pay ⟦IBAN_" + std::to_string(i + 1) + "⟧.\n";
    }
    EXPECT_EQ(redacted(text, map), expected);
    EXPECT_EQ(original(map, "⟦IBAN_3⟧"), ibans[2]);
    // With the default rules, another rule might claim digits that the IBAN rule has refused, and
    // the text would then change after all.
    AIPatternRedactor ibanOnly({AIRedactionRule::iban()});
    for (std::string changed : ibans) {
        // Raises the last digit by one, or turns 9 into 0, so an ending of 606 becomes 607. A
        // change to a single digit always breaks the modulo 97 check, so every altered number has
        // to fail.
        std::size_t digit = changed.find_last_of("0123456789");
        changed[digit] = changed[digit] == '9' ? '0' : static_cast<char>(changed[digit] + 1);
        EXPECT_FALSE(AIRedactionChecks::isValidIBAN(changed)) << changed;
        EXPECT_EQ(ibanOnly.redact(changed).first, changed);
    }
}

TEST(AIPatternRedactorTest, PublicTestCardNumbersWithSpacesAndDashes) {
    // The numbers have 15 or 16 digits with different groupings. The placeholder must cover the
    // separators too, and the map must return them as written.
    for (std::string card :
         {"4111 1111 1111 1111", "5555-5555-5555-4444", "3782 822463 10005", "6011111111111117",
          "3530-1113-3330-0000", "4012 8888 8888 1881", "5105 1051 0510 5100"}) {
        AIReidentificationMap map;
        EXPECT_EQ(redacted("paid with " + card + " today", map), "paid with ⟦CARD_1⟧ today")
            << card;
        EXPECT_EQ(original(map, "⟦CARD_1⟧"), card);
    }
    // A failing Luhn check leaves the number to the later rules (here none claims it).
    EXPECT_EQ(redacted("ref 4111 1111 1111 1112 ok"), "ref 4111 1111 1111 1112 ok");
}

TEST(AIPatternRedactorTest, FrenchSocialSecurityNumbers) {
    expectCases({
        {"NIR 2.84.12.2A.451.089.00 ok", "NIR ⟦NIR_1⟧ ok", "2.84.12.2A.451.089.00"},
        {"NIR 1-85-05-78-006-084-36", "NIR ⟦NIR_1⟧", "1-85-05-78-006-084-36"},
        {"NIR 185057800608436.", "NIR ⟦NIR_1⟧.", ""},  // 15 digits failing the Luhn check
        // Month 13 is no month: the NIR rule leaves it, and the IP rule finds an address in it.
        {"NIR 1.85.13.78.006.084.36", "NIR ⟦IP_1⟧.006.084.36", "1.85.13.78"},
    });
    // Written with spaces, the card rule meets the digits first: it claims them when they pass
    // the Luhn check, otherwise the NIR rule takes them whole.
    const std::string spaced = "1 85 05 78 006 084 36";
    // The expectation follows the same check that the card rule depends on. For these digits the
    // Luhn sum is 57, which is not a multiple of ten, so the NIR placeholder is the one expected.
    std::string expected = AIRedactionChecks::passesLuhn(spaced) ? "⟦CARD_1⟧" : "⟦NIR_1⟧";
    EXPECT_EQ(redacted(spaced), expected);
}

TEST(AIPatternRedactorTest, InternationalAndFrenchPhoneNumbers) {
    for (std::string phone :
         {"+33 6 12 34 56 78", "+33 (0)6 12 34 56 78", "0033 6 12 34 56 78", "06 12 34 56 78",
          "06.12.34.56.78", "06-12-34-56-78", "+1 415 555 2671", "+44 20 7946 0958",
          "+33\u00A06\u00A012\u00A034\u00A056\u00A078", "06\u201312\u201334\u201356\u201378"}) {
        AIReidentificationMap map;
        EXPECT_EQ(redacted("call " + phone + " now", map), "call ⟦PHONE_1⟧ now") << phone;
        EXPECT_EQ(original(map, "⟦PHONE_1⟧"), phone);
    }
    // A "+" inside a word does not start a number; too few digits are no number.
    EXPECT_EQ(redacted("a+33612345678"), "a+33612345678");
    EXPECT_EQ(redacted("call 06 12 34 56"), "call 06 12 34 56");
}

TEST(AIPatternRedactorTest, AddressesIPsAndTheirLimits) {
    expectCases({
        {"10.0.0.255", "⟦IP_1⟧", "10.0.0.255"},
        {"256.1.1.1", "256.1.1.1", ""},
        {"to a@b", "to a@b", ""},  // one domain label is no domain
        {"to x@host.example.org.", "to ⟦EMAIL_1⟧.", "x@host.example.org"},
    });
}

TEST(AIPatternRedactorTest, ChecksAtTheirLengthLimits) {
    // 14 and 35 characters once white space, dots and dashes are dropped.
    EXPECT_FALSE(AIRedactionChecks::isValidIBAN("NO93 8601 1117 94"));
    // One character more than the line above, which makes 15, and the number is accepted.
    EXPECT_TRUE(AIRedactionChecks::isValidIBAN("NO93 8601 1117 947"));
    EXPECT_FALSE(AIRedactionChecks::isValidIBAN("LC55 HEMM 0001 0001 0012 0012 0002 3015 X"));
    // Lower-case letters and dots as separators do not matter to the check.
    EXPECT_TRUE(AIRedactionChecks::isValidIBAN("lc55.hemm.0001.0001.0012.0012.0002.3015"));
    EXPECT_FALSE(AIRedactionChecks::isValidIBAN("FR76 3000 6000 0112 3456 7890 18é"));
    // A row of zeros has the sum 0 and would pass on arithmetic alone, so only the length decides:
    // 12 and 20 digits are refused, 13 are accepted.
    for (std::string digits : {"000000000000", "00000000000000000000"})
        EXPECT_FALSE(AIRedactionChecks::passesLuhn(digits));
    EXPECT_TRUE(AIRedactionChecks::passesLuhn("0000000000000"));
    EXPECT_TRUE(AIRedactionChecks::passesLuhn("٤١١١١١١١١١١١١١١١"));  // Arabic-Indic digits
}

TEST(AIPatternRedactorTest, RuleLabelsAndPatterns) {
    // The vector type is spelled out because the braces mix literals with a std::string. Labels
    // may hold capitals, digits and underscores and be 1 to 24 characters long.
    for (std::string label : std::vector<std::string>{"EMAIL_2", "A", std::string(24, 'Z')})
        EXPECT_EQ(failureCode([&] { AIRedactionRule(label, "x"); }), "no error") << label;
    for (std::string label : std::vector<std::string>{"", "email", "E-MAIL", std::string(25, 'Z')})
        EXPECT_EQ(failureCode([&] { AIRedactionRule(label, "x"); }), "policy-denied") << label;
    // A pattern that is not a valid regular expression is refused when the rule is built, not when
    // it is first used.
    EXPECT_EQ(failureCode([] { AIRedactionRule("X", "(["); }), "policy-denied");
    // The pattern is written in lower case and still matches "TK-1234", so custom rules ignore
    // case. Such a rule has no required character, whereas the e-mail rule names "@".
    AIRedactionRule custom("TICKET", "tk-\\d{4}");
    EXPECT_FALSE(custom.requiredCharacter());
    EXPECT_EQ(AIRedactionRule::email().requiredCharacter(), U'@');
    EXPECT_EQ(AIPatternRedactor({custom}).redact("see TK-1234").first, "see ⟦TICKET_1⟧");
}

TEST(AIPatternRedactorTest, NormalisationKeepsTheUTF16Length) {
    // Each dash, space and full-width form is swapped for one ASCII character of equal UTF-16
    // length, and the emoji keeps its two units. Positions found in the normalised text therefore
    // fit the original as well.
    const std::string text = "a\u2013b\u2212c\uFE63d\u00A0e\u3000f\uFF21\uFF5E\U0001F600\u00E9";
    std::u32string scalars = normalizedForMatching(text);
    EXPECT_EQ(scalars, U"a-b-c-d e fA~\U0001F600\u00E9");
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString normal = normalizedForMatching(unicode);
    EXPECT_EQ(normal.length(), unicode.length());
    std::string back;
    normal.toUTF8String(back);
    EXPECT_EQ(back, "a-b-c-d e fA~\U0001F600\u00E9");
}

TEST(AIPatternRedactorTest, HostileInputIsRedactedOrRefusedNeverLeftHalfDone) {
    // Invalid UTF-8 and encoded surrogates read as U+FFFD; the data around them is still found.
    AIReidentificationMap map;
    std::string out = redacted("\xFF" + address + "\xED\xA0\x80 \xC0", map);
    EXPECT_TRUE(isValidUTF8(out));
    EXPECT_NE(out.find("⟦EMAIL_1⟧"), std::string::npos);
    EXPECT_EQ(original(map, "⟦EMAIL_1⟧"), address);
    // Megabytes of reserved brackets are neutralised in one pass.
    std::string brackets;
    for (int i = 0; i < 300'000; ++i) brackets += "⟦⟧";
    std::string neutral = redacted(brackets);
    // Each of the 600,000 reserved brackets shrinks from three bytes to one.
    EXPECT_EQ(neutral.size(), 600'000u);
    EXPECT_EQ(neutral.find("⟦"), std::string::npos);
    // E-mail shapes that make the expression backtrack at every position outrun its time limit:
    // the text is refused, never returned partly redacted.
    std::string expensive;
    // About 1.5 million characters in runs of 70, each ending in "@" and otherwise made of letters
    // and dashes, so a possible address seems to begin almost everywhere.
    for (std::size_t i = 0; i < 3 * 512 * 1024; ++i)
        expensive += i % 70 == 69 ? '@' : i % 3 ? 'a' : '-';
    EXPECT_EQ(failureCode([&] { redacted(expensive); }), "provider.bad-request");
}
