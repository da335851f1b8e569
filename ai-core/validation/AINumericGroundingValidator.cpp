/*
 * Checks that each quantity stated in an answer also occurs in the evidence. Answer and evidence
 * go through the same tokenizer, extraction and lexicon, and are then compared as canonical text
 * instead of as doubles. validate reads the answer first, collects the evidence's quantities in an
 * EvidencePool, and rejects at the first quantity the pool does not hold.
 */
#include "ai-core/validation/AINumericGroundingValidator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "ai-core/validation/AIValidationFailures.h"
#include "ai-core/validation/NumericParser.h"
#include "ai-core/validation/NumericTokenizer.h"

namespace VarekAICore {

namespace {

// The evidence's quantities as comparison keys: every value, and every value with its unit.
struct EvidencePool {
    std::unordered_set<std::string> values;
    std::unordered_set<std::string> valuesWithUnits;

    // Canonical values contain no line feed, so the first one marks where the unit begins and two
    // different pairs cannot form the same key.
    static std::string withUnit(const std::string& value, const std::string& unit) {
        return value + '\n' + unit;
    }
    void add(const AINumericQuantity& quantity) {
        std::string value = AINumericGroundingValidator::canonicalText(quantity.value);
        // A quantity with a unit enters both sets: "50 km" in the evidence grounds a bare "50",
        // but a bare "50" does not ground "50 km". The pair is built before value is moved away
        // below.
        if (quantity.unit) valuesWithUnits.insert(withUnit(value, *quantity.unit));
        values.insert(std::move(value));
    }
    bool grounds(const AINumericQuantity& quantity) const {
        std::string value = AINumericGroundingValidator::canonicalText(quantity.value);
        return quantity.unit ? valuesWithUnits.contains(withUnit(value, *quantity.unit))
                             : values.contains(value);
    }
};

}  // namespace

std::vector<AINumericQuantity> AINumericGroundingValidator::quantities(
    std::string_view text) const {
    return extractQuantities(numericTokens(text), lexicon_)
        .value_or(std::vector<AINumericQuantity>{});
}

std::string AINumericGroundingValidator::canonicalText(double value) {
    // For example 12.5 becomes "12.50" and then "12.5", while 3 becomes "3.00" and then "3".
    double rounded = std::round(value * 100) / 100;
    // The longest finite double written with two decimals: 309 digits, sign, point, decimals.
    std::array<char, 320> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                      std::chars_format::fixed, 2);
    if (error != std::errc()) return "nan";
    std::string text(buffer.data(), end);
    // An infinite value is written without a point and must not be trimmed.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A small negative such as -0.001 rounds to negative zero and would otherwise differ from "0".
    if (text == "-0") text = "0";
    return text;
}

AIValidationResult AINumericGroundingValidator::validate(const std::string& text,
                                                         const AITurnEvidence& evidence) const {
    std::optional<std::vector<AINumericQuantity>> answer =
        extractQuantities(numericTokens(text), lexicon_);
    // No result means the answer could not be read, which is different from an empty list, where
    // there is nothing to ground.
    if (!answer) return AIValidationFailures::ungroundedNumber();
    if (answer->empty()) return std::nullopt;

    EvidencePool pool;
    std::vector<NumericToken> piece;
    // Extracts from one clause at a time, so an unreadable numeral loses that clause only, and
    // words on both sides of a boundary cannot merge into one quantity.
    auto addPiece = [&] {
        if (piece.empty()) return;
        if (auto found = extractQuantities(piece, lexicon_))
            for (const auto& quantity : *found) pool.add(quantity);
        piece.clear();
    };
    for (const auto& source : evidence.texts) {
        for (auto& token : numericTokens(source)) {
            if (token.kind == NumericToken::Kind::boundary)
                addPiece();
            else
                piece.push_back(std::move(token));
        }
        // Closes the last clause of a source, so that its tokens do not run on into the next
        // source.
        addPiece();
    }
    for (const auto& quantity : *answer)
        if (!pool.grounds(quantity)) return AIValidationFailures::ungroundedNumber();
    return std::nullopt;
}

}  // namespace VarekAICore
