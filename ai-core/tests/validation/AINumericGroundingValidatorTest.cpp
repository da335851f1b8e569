/*
 * Checks that numbers in an answer are accepted only when the evidence holds them too. Text in
 * French or English is first read into quantities of a value and an optional unit, and those are
 * then matched against the quantities read from the evidence. The tests follow that path: reading,
 * matching, extreme input, the rounded text form of a value, and independence from the process
 * locale. One constant validator serves them all. The locale test changes state of the whole
 * process and has to put it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "ai-core/validation/AINumericGroundingValidator.h"
#include "ai-core/validation/AIValidationFailures.h"
#include "ai-core/validation/NumericTokenizer.h"

using namespace VarekAICore;

namespace {

const AINumericGroundingValidator grounding{AINumericLexicon::standard()};

// Without a second argument the quantity has no unit, which is not the same as matching any unit.
AINumericQuantity q(double value, std::optional<std::string> unit = std::nullopt) {
    return {value, std::move(unit)};
}

// validate returns a failure or nullopt, so nullopt means accepted. The strings fill the evidence
// texts and the other member stays empty.
bool accepted(const std::string& answer, std::vector<std::string> evidence) {
    return grounding.validate(answer, AITurnEvidence{std::move(evidence), {}}) == std::nullopt;
}

}  // namespace

TEST(AINumericGroundingValidatorTest, ReadsQuantities) {
    // Durations and clock times are expected in minutes: "2 h 30" is 2 * 60 + 30 = 150 and "10:30"
    // is 630. A bare fraction becomes a percentage, so "la moitié" is 50 %, but before a unit it
    // scales it, so "trois quarts d'heure" is 45 minutes. "a" counts as one before a unit ("a km")
    // and as nothing in "a cat". "20 m²" and "½" yield no quantity at all.
    struct Case {
        const char* text;
        std::vector<AINumericQuantity> quantities;
    } cases[] = {
        {"quatre-vingt-dix euros", {q(90, "EUR")}},
        {"soixante et onze", {q(71)}},
        {"vingt cinq, soixante dix, deux cents", {q(25), q(70), q(200)}},
        {"trois mille deux cent", {q(3200)}},
        {"twenty one; one hundred and five", {q(21), q(105)}},
        {"a hundred and five", {q(105)}},
        {"a thousand", {q(1000)}},
        {"a km", {q(1, "km")}},
        {"a cat", {}},
        {"une dizaine de minutes", {q(10, "min")}},
        {"the fourth", {q(4)}},
        {"the third", {q(3)}},
        {"un tiers", {q(100.0 / 3, "%")}},
        {"la moitié", {q(50, "%")}},
        {"trois quarts d'heure", {q(45, "min")}},
        {"une demi-heure", {q(30, "min")}},
        {"half an hour", {q(30, "min")}},
        {"a quarter of an hour", {q(15, "min")}},
        {"deux et demi km", {q(2.5, "km")}},
        {"two and a half", {q(2.5)}},
        {"two and a half hours", {q(150, "min")}},
        {"deux heures et demie", {q(150, "min")}},
        {"2 h 30", {q(150, "min")}},
        {"2h30 min", {q(150, "min")}},
        {"150 minutes", {q(150, "min")}},
        {"10:30", {q(630, "min")}},
        {"10h30", {q(630, "min")}},
        {"3 h et quart", {q(195, "min")}},
        {"3 h moins le quart", {q(165, "min")}},
        {"-5 °C", {q(-5, "°C")}},
        {"moins 5 degrés", {q(-5, "°C")}},
        {"minus two km", {q(-2, "km")}},
        {"trois virgule quatorze", {q(3.14)}},
        {"two point five", {q(2.5)}},
        {"12,5 km/h et 90 km par heure", {q(12.5, "km/h"), q(90, "km/h")}},
        {"3 kilowatts hours, 4 kWh", {q(3, "kWh"), q(4, "kWh")}},
        {"20 m² ", {}},
        {"½", {}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(grounding.quantities(test.text), test.quantities) << test.text;
}

TEST(AINumericGroundingValidatorTest, GroundsAnswersInTheEvidence) {
    // An answer without a unit may match evidence that has one ("12,5" against "12.5 km"), but not
    // the reverse. Every number needs support, so "4 and 6" fails on the 6, though the support may
    // be spread over several texts. "20 m²" and "½" are refused even against identical evidence,
    // because they cannot be read as quantities. "1,234" is not taken for 1234.
    struct Case {
        const char* answer;
        std::vector<std::string> evidence;
        bool accepted;
    } cases[] = {
        {"Le trajet fait 12,5 km.", {"Distance : 12.5 kilomètres"}, true},
        {"Le trajet fait 12,5 km.", {"12,5 m"}, false},
        {"12,5", {"12.5 km"}, true},
        {"5 km", {"5"}, false},
        {"2 h 30", {"150 minutes"}, true},
        {"10:30", {"10h30"}, true},
        {"un tiers", {"33,33 %"}, true},
        {"-5 °C", {"5 °C"}, false},
        {"-5 °C", {"moins 5 degrés"}, true},
        {"No number here.", {}, true},
        {"7", {}, false},
        {"20 m²", {"20 m²"}, false},
        {"½", {"½"}, false},
        {"300 €", {"Surface 20 m². Prix 300 €"}, true},
        {"20", {"Surface 20 m². Prix 300 €"}, false},
        {"1,234", {"1,234"}, true},
        {"1,234", {"1234"}, false},
        {"4 and 5", {"four", "five"}, true},
        {"4 and 6", {"four", "five"}, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(accepted(test.answer, test.evidence), test.accepted) << test.answer;
}

TEST(AINumericGroundingValidatorTest, HostileInputIsRejectedNotCrashed) {
    std::string digits(10'000, '9');
    // Ten thousand nines exceed the largest double, about 1.8e308, so the answer is refused
    // although the evidence is the same text.
    EXPECT_FALSE(accepted(digits, {digits}));
    // A number-word sum beyond the double range.
    std::string thousands = "deux";
    // Two multiplied by a hundred 200 times would be 2e400.
    for (int at = 0; at < 200; ++at) thousands += " cent";
    EXPECT_FALSE(accepted(thousands, {thousands}));
    EXPECT_FALSE(accepted("1" + std::string(400, '0'), {}));
    // Mixed scripts, control characters and megabytes: judged quickly.
    std::string mixed = "Пример 12 例 ١٢ \x01\x1b 12";
    // The Arabic-Indic digits spell 12 as well, so the verdict is the same whether or not they are
    // read.
    EXPECT_TRUE(accepted(mixed, {"12"}));
    std::string huge;
    for (int at = 0; at < 100'000; ++at) huge += "word 12. ";
    EXPECT_TRUE(accepted(huge, {"12"}));
    // One unsupported number after some 900,000 bytes still causes a refusal, so the end of a long
    // text counts too.
    EXPECT_FALSE(accepted(huge + "13", {"12"}));
}

TEST(AINumericGroundingValidatorTest, CanonicalText) {
    // At most two decimals are kept, halves move away from zero and trailing zeros go. 1.005 gives
    // 1 because the nearest double lies just below it, while the double for 0.005 lies just above
    // and gives 0.01. A value that rounds to zero loses its minus sign, and 1e20 is written
    // without an exponent.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12, "12"},
                 {12.5, "12.5"},
                 {100.0 / 3, "33.33"},
                 {0.005, "0.01"},
                 {0.125, "0.13"},
                 {-0.125, "-0.13"},
                 {1.005, "1"},
                 {-0.001, "0"},
                 {-0.0, "0"},
                 {33.33, "33.33"},
                 {1e20, "100000000000000000000"}};
    for (const auto& test : cases)
        EXPECT_EQ(AINumericGroundingValidator::canonicalText(test.value), test.text) << test.value;
    // Multiplying this by 100 to round to two decimals lands at the very top of the double range;
    // some text must still come out.
    double largest = std::numeric_limits<double>::max() / 100;
    EXPECT_FALSE(AINumericGroundingValidator::canonicalText(largest).empty());
}

// The application's toolkit sets the process locale from the environment; a comma decimal mark
// must change neither the reading of numbers nor their comparison keys.
TEST(AINumericGroundingValidatorTest, CommaDecimalProcessLocale) {
    // The process id keeps parallel runs from sharing a folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombry-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Builds the French locale in the temporary folder, so the machine need not have it installed,
    // only localedef and its sources. LOCPATH must point there before setlocale looks for it.
    std::string command =
        "localedef -i fr_FR -f UTF-8 " + (folder / "fr_FR.UTF-8").string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef failed";
    std::string previousPath = std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "";
    ::setenv("LOCPATH", folder.c_str(), 1);
    // A null argument only queries the locale. The name is kept in a string because a later
    // setlocale call may overwrite the buffer returned here.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr);
    // Proves that the comma is really in force; otherwise the checks below could pass without
    // testing anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12, "12"}, {12.5, "12.5"}, {33.33, "33.33"}, {1.005, "1"}, {-0.001, "0"}};
    for (const auto& test : cases)
        EXPECT_EQ(AINumericGroundingValidator::canonicalText(test.value), test.text) << test.value;
    // Both marks are read as decimal marks, whatever the locale says.
    EXPECT_EQ(numericTokens("12.5 3,25"),
              (std::vector<NumericToken>{NumericToken::number(12.5), NumericToken::number(3.25)}));
    EXPECT_TRUE(accepted("trois virgule quatorze", {"3.14"}));
    // The locale belongs to the whole process, so later tests would otherwise run with a decimal
    // comma.
    std::setlocale(LC_ALL, previous.c_str());
    if (previousPath.empty())
        ::unsetenv("LOCPATH");
    else
        ::setenv("LOCPATH", previousPath.c_str(), 1);
    std::filesystem::remove_all(folder);
}
