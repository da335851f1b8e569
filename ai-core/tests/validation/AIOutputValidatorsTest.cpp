#include <gtest/gtest.h>

#include "ai-core/tests/support/AITestSupport.h"
#include "ai-core/validation/AICitationValidator.h"
#include "ai-core/validation/AILengthValidator.h"
#include "ai-core/validation/AIOutputLanguageValidator.h"
#include "ai-core/validation/AIValidationFailures.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;

namespace {

// Reduces a result to one string for the tables, with "accepted" standing for nullopt.
std::string code(const AIValidationResult& result) {
    return result ? result->code : "accepted";
}

// Evidence with no texts, only the identifiers that an answer is allowed to cite.
AITurnEvidence citing(std::set<std::string> identifiers) {
    return {{}, std::move(identifiers)};
}

}  // namespace

TEST(AILengthValidatorTest, TrimsCountsCharactersAndClampsTheMaximum) {
    AILengthValidator five(5);
    EXPECT_EQ(five.validate(" \n\t \r\n", {}), AIValidationFailures::empty());
    EXPECT_EQ(five.validate("", {}), AIValidationFailures::empty());
    EXPECT_EQ(five.validate("hello", {}), std::nullopt);
    // Trimming comes before counting: this is 9 characters as given and 5 once trimmed.
    EXPECT_EQ(five.validate("  hello \n", {}), std::nullopt);
    EXPECT_EQ(five.validate("hello!", {}), AIValidationFailures::tooLong(5));
    // A maximum below 1 becomes 1, and the failure reports that clamped value, not the one given.
    for (std::int64_t given : {0, -3}) {
        AILengthValidator clamped(given);
        EXPECT_EQ(clamped.maximumCharacters(), 1);
        EXPECT_EQ(clamped.validate("ab", {}), AIValidationFailures::tooLong(1));
    }
    // Three emoji of several code points each count 3.
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    std::string flag = "\U0001F1EB\U0001F1F7";
    std::string thumb = "\U0001F44D\U0001F3FD";
    // The strings hold 5, 2 and 2 code points, 9 in all, but 3 characters as a reader sees them.
    // Counting code points or bytes would refuse them.
    AILengthValidator three(3);
    EXPECT_EQ(three.validate(family + flag + thumb, {}), std::nullopt);
    EXPECT_EQ(three.validate(family + flag + thumb + "x", {}), AIValidationFailures::tooLong(3));
    // Megabytes and control characters are judged, never crash.
    std::string huge(4 << 20, 'a');
    // A count that stopped at this zero byte would see 100 characters and accept the text under a
    // maximum of 1,000.
    huge[100] = '\0';
    huge[200] = '\x1b';
    EXPECT_EQ(AILengthValidator(1'000).validate(huge, {}), AIValidationFailures::tooLong(1'000));
}

TEST(AICitationValidatorTest, StandardPatternCases) {
    AICitationValidator validator(AICitationValidator::standardPattern, true);
    EXPECT_TRUE(validator.standardMarkerSyntax());
    // Pins the length of the pattern, so an edit that makes it longer or shorter shows up here.
    EXPECT_EQ(AICitationValidator::standardPattern.size(), 31u);
    // One character over the longest identifier allowed. It is listed as known below, so only its
    // length can be the reason for refusal.
    std::string long65(65, 'x');
    // A broken marker is reported as malformed even when its identifier is known, as with "
    // doc-1", and a good marker earlier in the text does not make up for it. Every cited
    // identifier must be known, so one stranger among two is enough to fail. The prefix is matched
    // by case, so [REF:doc-1] is no marker at all and counts as missing.
    struct Case {
        std::string text;
        std::set<std::string> known;
        std::string expected;
    } cases[] = {
        {"See [ref:doc-1].", {"doc-1"}, "accepted"},
        {"See [ref:doc-1].", {"doc-2"}, "unknown-citation"},
        {"See [ref:doc-1].", {}, "unknown-citation"},
        {"See [ref:doc-1] and [ref:doc-2].", {"doc-1"}, "unknown-citation"},
        {"See [ref: doc-1].", {"doc-1", " doc-1"}, "malformed-citation"},
        {"See [ref:].", {"doc-1"}, "malformed-citation"},
        {"See [ref:doc-1", {"doc-1"}, "malformed-citation"},
        {"See [ref:", {"doc-1"}, "malformed-citation"},
        {"See [ref:" + long65 + "]", {long65}, "malformed-citation"},
        {"See [ref:" + std::string(64, 'x') + "]", {std::string(64, 'x')}, "accepted"},
        {"[ref:doc-1] then [ref:a:b]", {"doc-1"}, "malformed-citation"},
        {"No marker here.", {"doc-1"}, "missing-citation"},
        {"See [REF:doc-1].", {"doc-1"}, "missing-citation"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(code(validator.validate(test.text, citing(test.known))), test.expected)
            << test.text;
    // Without the requirement, a text with no marker is accepted, and so is one in the wrong case.
    AICitationValidator optional(AICitationValidator::standardPattern, false);
    EXPECT_EQ(code(optional.validate("No marker here.", {})), "accepted");
    EXPECT_EQ(code(optional.validate("See [REF:doc-1].", {})), "accepted");
}

TEST(AICitationValidatorTest, OtherPatternsAndConstruction) {
    AICitationValidator custom(R"(\{cite:(\w+)\})", true);
    EXPECT_FALSE(custom.standardMarkerSyntax());
    // Identifiers come back in text order, with repeats kept.
    EXPECT_EQ(custom.citationIDs("{cite:a} x {cite:b} {cite:a}"),
              (std::vector<std::string>{"a", "b", "a"}));
    // With a custom pattern "[ref:" has no special meaning, so the broken marker is ignored here
    // and reported as missing, not malformed, in the next check.
    EXPECT_EQ(code(custom.validate("[ref: broken {cite:a}", citing({"a"}))), "accepted");
    EXPECT_EQ(code(custom.validate("[ref: broken", citing({"a"}))), "missing-citation");
    // A group that took no part in a match is skipped.
    AICitationValidator alternative(R"(\[(x)\]|\[y\])", false);
    EXPECT_EQ(alternative.citationIDs("[y] [x]"), (std::vector<std::string>{"x"}));
    // The first pattern does not compile. The other two have no capture group, so there would be
    // nothing to read an identifier from. Construction fails in each case.
    for (const char* refused : {"[ref:(", R"(\[ref:[a-z]+\])", ""})
        EXPECT_EQ(failureCode([&] { AICitationValidator(refused, false); }), "policy-denied")
            << refused;
    // A search that outruns the matching time limit rejects instead of accepting unchecked.
    AICitationValidator slow(R"(((a+)+)+b)", false);
    // The nested repeats backtrack exponentially over 40 letters with no b to end on. Citations
    // are optional here, so an ordinary search without a match would be accepted; the rejection
    // comes from the time limit.
    EXPECT_EQ(code(slow.validate(std::string(40, 'a'), {})), "unknown-citation");
}

TEST(AIValidatorChainTest, FirstRejectionWinsAndChainsNest) {
    // Accepts everything and counts its runs. The counter is mutable because validate is const.
    struct Counting final : AIOutputValidator {
        mutable int runs = 0;
        AIValidationResult validate(const std::string&, const AITurnEvidence&) const override {
            ++runs;
            return std::nullopt;
        }
    };
    auto counting = std::make_shared<Counting>();
    auto length = std::make_shared<AILengthValidator>(100);
    auto citations =
        std::make_shared<AICitationValidator>(AICitationValidator::standardPattern, true);
    AIValidatorChain chain{{length, citations, counting}};
    EXPECT_EQ(chain.validate("   ", {}), AIValidationFailures::empty());
    EXPECT_EQ(chain.validate("plain", {}), AIValidationFailures::missingCitation());
    // Blank text stopped at the length check and "plain" at the citation check, so the last
    // validator was not reached.
    EXPECT_EQ(counting->runs, 0);
    // With no validators nothing can object, so even empty text is accepted.
    EXPECT_EQ(AIValidatorChain{}.validate("", {}), std::nullopt);
    // Wraps a chain as a single validator, so that it can be a link in another chain.
    struct Nested final : AIOutputValidator {
        AIValidatorChain inner;
        AIValidationResult validate(const std::string& text,
                                    const AITurnEvidence& evidence) const override {
            return inner.validate(text, evidence);
        }
    };
    auto nested = std::make_shared<Nested>();
    nested->inner = AIValidatorChain{{counting, citations}};
    AIValidatorChain outer{{nested, length}};
    EXPECT_EQ(outer.validate("[ref:x]", citing({"x"})), std::nullopt);
    EXPECT_EQ(outer.validate("[ref:x]", {}), AIValidationFailures::unknownCitation());
    // Counting stands before the citation check in the inner chain, so it ran in both outer calls,
    // including the one that was then refused.
    EXPECT_EQ(counting->runs, 2);
}

TEST(AIOutputLanguageValidatorTest, RecognisesClearParagraphs) {
    // Simplified and traditional Chinese both satisfy "zh". A French paragraph fails when English
    // is expected, and so does a row of digits, although it is in no other language either.
    struct Case {
        const char* expected;
        const char* text;
        bool accepted;
    } cases[] = {
        {"en",
         "The committee met on Tuesday to review the budget for the coming year and agreed to "
         "postpone the decision until the next meeting.",
         true},
        {"fr",
         "Le comité s'est réuni mardi pour examiner le budget de l'année prochaine et a décidé "
         "de reporter la décision à la prochaine réunion.",
         true},
        {"de",
         "Der Ausschuss traf sich am Dienstag, um den Haushalt für das kommende Jahr zu prüfen, "
         "und beschloss, die Entscheidung auf die nächste Sitzung zu verschieben.",
         true},
        {"zh",
         "委员会星期二开会审议了明年的预算，并同意将决定推迟到下一次会议。我们会在下周公布最终结果"
         "。",
         true},
        {"zh",
         "委員會星期二開會審議了明年的預算，並同意將決定推遲到下一次會議。我們會在下週公佈最終結果"
         "。",
         true},
        {"en",
         "Le comité s'est réuni mardi pour examiner le budget de l'année prochaine et a décidé "
         "de reporter la décision à la prochaine réunion.",
         false},
        {"en", "1234567890 1234567890 1234567890 1234567890", false},
    };
    for (const auto& test : cases) {
        // Every text in the table is longer than the minimum of 20, so none is accepted merely
        // because recognition was skipped.
        AIOutputLanguageValidator validator(test.expected, 20);
        EXPECT_EQ(validator.validate(test.text, {}) == std::nullopt, test.accepted) << test.text;
    }
    // The expected code is put into lower case.
    EXPECT_EQ(AIOutputLanguageValidator("EN", 0).expectedLanguageCode(), "en");
}

TEST(AIOutputLanguageValidatorTest, ShortTextsSkipRecognition) {
    int calls = 0;
    // A fake recogniser that answers "fr" whatever the text, so an accepted text must have skipped
    // it, which the call counter confirms.
    AIOutputLanguageValidator validator("en", 20, [&](std::string_view) {
        ++calls;
        return std::optional<std::string>("fr");
    });
    // 19 characters, one below the minimum, so the text is accepted unrecognised. The next text
    // has exactly 20 and is judged.
    EXPECT_EQ(validator.validate("nineteen characters", {}), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(validator.validate("twenty characters!!!", {}),
              AIValidationFailures::wrongLanguage());
    EXPECT_EQ(calls, 1);
    // When no language is recognised, the text is rejected and not let through. The minimum of 0
    // keeps the length from skipping the check.
    AIOutputLanguageValidator none("en", 0, [](std::string_view) { return std::nullopt; });
    EXPECT_EQ(none.validate("anything", {}), AIValidationFailures::wrongLanguage());
    // Hostile input reaches the real recogniser without harm.
    std::string hostile =
        std::string("\xff\xfe\x00\x01", 4) + std::string(1 << 20, 'z') + "\x1b[0m";
    // The explicit length of 4 above keeps the zero byte and what follows it in the string; the
    // literal alone would end there.
    EXPECT_EQ(AIOutputLanguageValidator("en", 20).validate(hostile, {}),
              AIValidationFailures::wrongLanguage());
}
