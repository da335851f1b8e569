/*
 * Walks a token list from left to right and turns it into quantities, trying fixed idioms first at
 * each position, then a signed number with whatever time, fraction or unit follows it. The
 * position is shared by the parsing methods: a reading leaves it after the tokens it used, while a
 * miss puts it back and the outer loop steps over one token. A separate failure flag tells "no
 * quantity here" from "a numeral that cannot be represented", and the latter voids the whole list.
 */
#include "ai-core/validation/NumericParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace VarekAICore {

namespace {

using Phrase = std::initializer_list<std::string_view>;
constexpr std::string_view minuteUnit = AINumericLexicon::Units::minute;
constexpr std::string_view percentUnit = AINumericLexicon::Units::percent;

// The value of "0." followed by the digits; an underflow reads as zero.
double decimalFraction(const std::string& digits) {
    // Working on text keeps leading zeros: the digits "05" give 0.05, which the number 5 could not
    // express.
    std::string text = "0." + digits;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0.0;
}

struct Reading {
    double value;
    std::optional<std::string> unit;
};

// The working state of one parse over one token list.
class NumericParser {
  public:
    NumericParser(const std::vector<NumericToken>& tokens, const AINumericLexicon& lexicon)
        : tokens_(tokens), lexicon_(lexicon) {}

    std::size_t index = 0;
    // Once set, it outweighs any value returned, because callers inside the parser may still hand
    // back a partial reading.
    bool failed = false;

    std::optional<Reading> nextQuantity();

  private:
    // Null past the end of the list, which lets the phrase tests look ahead without checking
    // bounds themselves.
    const NumericToken* token(std::size_t k) const {
        return k < tokens_.size() ? &tokens_[k] : nullptr;
    }
    const std::string* word(std::size_t k) const {
        const NumericToken* found = token(k);
        return found && found->isWord() ? &found->text : nullptr;
    }
    bool wordIs(std::size_t k, Phrase choices) const {
        const std::string* w = word(k);
        if (!w) return false;
        for (auto choice : choices)
            if (*w == choice) return true;
        return false;
    }
    bool matches(Phrase phrase, std::size_t k) const {
        std::size_t m = 0;
        for (auto expected : phrase) {
            const std::string* w = word(k + m++);
            if (!w || *w != expected) return false;
        }
        return true;
    }
    bool isNumberToken(std::size_t k) const {
        const NumericToken* found = token(k);
        return found && found->isNumber();
    }
    // "a" and "an": weak words that are never number words.
    bool isArticle(const std::string& w) const {
        return lexicon_.weakNumbers.contains(w) && w != "un" && w != "une" && w != "one";
    }
    bool isNumberWord(std::size_t k) const {
        const std::string* w = word(k);
        if (!w || isArticle(*w)) return false;
        return lexicon_.smallNumbers.contains(*w) || lexicon_.hundredWords.contains(*w) ||
               lexicon_.thousandWords.contains(*w);
    }
    bool isHourWord(std::size_t k) const {
        const std::string* w = word(k);
        return w && lexicon_.hourWords.contains(*w);
    }
    // The first match wins, so the lexicon's longest-first order matters: with both "km" and "km /
    // h" present, the longer one must be tried first or "/ h" would be left behind.
    const AINumericLexicon::UnitPattern* unitPattern(std::size_t k) const {
        for (const auto& entry : lexicon_.unitPatterns) {
            if (k + entry.pattern.size() > tokens_.size()) continue;
            bool equal = true;
            for (std::size_t m = 0; equal && m < entry.pattern.size(); ++m)
                equal = tokens_[k + m] == entry.pattern[m];
            if (equal) return &entry;
        }
        return nullptr;
    }
    // The number of tokens that spell "and a half" at k, or 0 if none do; the position is not
    // moved.
    std::size_t halfSuffix(std::size_t k) const {
        if (wordIs(k, {"et"}) && wordIs(k + 1, {"demi", "demie"})) return 2;
        if (matches({"and", "a", "half"}, k)) return 3;
        return 0;
    }

    Reading unitStep(double v);
    std::optional<double> parseValue();
    std::optional<double> parseNumberWords();
    std::optional<double> continuation();

    // Both are held by reference and must outlive the parser; the word and pattern pointers used
    // during a parse point into them.
    const std::vector<NumericToken>& tokens_;
    const AINumericLexicon& lexicon_;
};

std::optional<Reading> NumericParser::nextQuantity() {
    const std::size_t p = index;
    auto minutes = [&](std::size_t length, double value) {
        index = p + length;
        return Reading{value, std::string(minuteUnit)};
    };
    // The time idioms come before the single words: "half an hour" has to give 30 minutes before
    // "half" alone would read as 50 percent.
    if (matches({"demi", "heure"}, p) || matches({"demie", "heure"}, p)) return minutes(2, 30);
    if (matches({"half", "an", "hour"}, p)) return minutes(3, 30);
    if (matches({"half", "hour"}, p)) return minutes(2, 30);
    if (matches({"quart", "d", "heure"}, p)) return minutes(3, 15);
    if (matches({"quarter", "of", "an", "hour"}, p)) return minutes(4, 15);

    if (const std::string* w = word(p)) {
        auto percent = [&](double value) {
            index = p + 1;
            return Reading{value, std::string(percentUnit)};
        };
        if (*w == "moitie" || *w == "half") return percent(50);
        if (*w == "quart" || *w == "quarter") return percent(25);
        if (*w == "tiers") return percent(100.0 / 3);
        if (auto ordinal = lexicon_.ordinals.find(*w); ordinal != lexicon_.ordinals.end()) {
            index = p + 1;
            return Reading{ordinal->second, std::nullopt};
        }
        // On its own this is the ordinal 3; after a count it is a fraction, which unitStep
        // handles, so "two thirds" gives about 66.7 percent.
        if (*w == "third") {
            index = p + 1;
            return Reading{3, std::nullopt};
        }
        if (auto approximation = lexicon_.approximations.find(*w);
            approximation != lexicon_.approximations.end()) {
            index = p + 1;
            // The linking word is skipped only when a unit follows it, so that unitStep finds the
            // unit at the current position.
            if (wordIs(p + 1, {"de", "d", "of"}) && unitPattern(p + 2)) index = p + 2;
            return unitStep(approximation->second);
        }
    }

    bool negative = false;
    const NumericToken* first = token(p);
    if ((first && first->isSymbol("-") && isNumberToken(p + 1)) ||
        (wordIs(p, {"moins", "minus"}) && (isNumberToken(p + 1) || isNumberWord(p + 1)))) {
        index = p + 1;
        negative = true;
    }
    std::optional<double> v = parseValue();
    if (!v) {
        // Gives back a sign that was already taken when no value follows it.
        index = p;
        return std::nullopt;
    }
    // The sign is applied to the finished reading, not to its first number: "-2 h 30" gives -(120
    // + 30) = -150 minutes, not -120 + 30 = -90.
    auto signed_ = [negative](Reading reading) {
        if (negative) reading.value = -std::fabs(reading.value);
        return reading;
    };
    const std::size_t i = index;
    const NumericToken* colon = token(i);
    const NumericToken* after = token(i + 1);
    // "10:30" gives 10 * 60 + 30 = 630 minutes. With 60 or more after the colon the pair is no
    // time, and the second number is left for a later reading.
    if (colon && colon->isSymbol(":") && after && after->isNumber() && after->value < 60) {
        index = i + 2;
        return signed_(Reading{*v * 60 + after->value, std::string(minuteUnit)});
    }
    if (std::size_t k = halfSuffix(i); k > 0) {
        std::size_t j = i + k;
        // The half counts only before a unit, an hour word, a token that is no word, or the end:
        // "two and a half hours" makes v 2.5, and unitStep then gives 150 minutes. Before another
        // word it stays unread. The size test must precede the access to tokens_[j].
        if (unitPattern(j) || isHourWord(j) || j >= tokens_.size() || !tokens_[j].isWord()) {
            *v += 0.5;
            index = j;
        }
    }
    return signed_(unitStep(*v));
}

// Takes a value just read and consumes what follows it. Fractions are tried first and split on the
// words after them: "trois quarts d heure" is 3 * 15 = 45 minutes, but "trois quarts" alone is 3 *
// 25 = 75 percent. If nothing fits, the value comes back without a unit and the position is
// unchanged.
Reading NumericParser::unitStep(double v) {
    const std::size_t i = index;
    if (wordIs(i, {"quart", "quarts", "quarter", "quarters"})) {
        index = i + 1;
        if (matches({"d", "heure"}, i + 1)) {
            index = i + 3;
            return {v * 15, std::string(minuteUnit)};
        }
        if (matches({"of", "an", "hour"}, i + 1)) {
            index = i + 4;
            return {v * 15, std::string(minuteUnit)};
        }
        return {v * 25, std::string(percentUnit)};
    }
    if (wordIs(i, {"tiers", "third", "thirds"})) {
        index = i + 1;
        return {v * 100 / 3, std::string(percentUnit)};
    }
    if (isHourWord(i)) {
        index = i + 1;
        double h = v * 60;
        // The spoken tails are tested before a minute count: "trois heures moins le quart" gives
        // 180 - 15 = 165 minutes.
        if (wordIs(i + 1, {"et"}) && wordIs(i + 2, {"quart"})) {
            index = i + 3;
            return {h + 15, std::string(minuteUnit)};
        }
        if (matches({"moins", "le", "quart"}, i + 1)) {
            index = i + 4;
            return {h - 15, std::string(minuteUnit)};
        }
        if (std::size_t k = halfSuffix(i + 1); k > 0) {
            index = i + 1 + k;
            return {h + 30, std::string(minuteUnit)};
        }
        std::optional<double> m = parseValue();
        // Only a whole number below 60 counts as minutes. Otherwise the position returns to just
        // after the hour word, so "2 h 75" gives 120 minutes and 75 is read again as a quantity of
        // its own.
        if (!m || *m >= 60 || *m != std::floor(*m)) {
            index = i + 1;
            return {h, std::string(minuteUnit)};
        }
        h += *m;
        // Takes an optional minute unit along, so "2 h 30 min" is one reading of 150 minutes.
        if (const auto* pattern = unitPattern(index); pattern && pattern->unit == minuteUnit)
            index += pattern->pattern.size();
        return {h, std::string(minuteUnit)};
    }
    const auto* pattern = unitPattern(i);
    if (!pattern) return {v, std::nullopt};
    index = i + pattern->pattern.size();
    // The half may also follow the unit, as in "two km and a half", which gives 2.5.
    if (std::size_t k = halfSuffix(index); k > 0) {
        v += 0.5;
        index += k;
    }
    return {v, pattern->unit};
}

// Reads one unsigned value, as digits or words, and returns nothing with the position unchanged if
// none starts here.
std::optional<double> NumericParser::parseValue() {
    const std::size_t p = index;
    const NumericToken* found = token(p);
    if (found && found->isNumber()) {
        index = p + 1;
        return found->value;
    }
    const std::string* w = word(p);
    if (w && lexicon_.weakNumbers.contains(*w)) {
        const std::string* next = word(p + 1);
        // A weak word such as "a" or "one" is a number only when the next words make it one: a
        // hundred or thousand word, a fraction, a unit, an hour word or a half. Otherwise ordinary
        // prose would yield a stray 1.
        bool numeric = (next && (lexicon_.hundredWords.contains(*next) ||
                                 lexicon_.thousandWords.contains(*next))) ||
                       wordIs(p + 1, {"quart", "quarts", "quarter", "tiers", "third"}) ||
                       unitPattern(p + 1) || isHourWord(p + 1) || halfSuffix(p + 1) > 0;
        if (!numeric) return std::nullopt;
        if (isArticle(*w)) {
            index = p + 1;
            // parseNumberWords stops at an article, so this case is worked out here: "a hundred
            // and fifty" takes the base 100 and adds the 50 that continuation reads.
            for (auto [words, base] : {std::pair(&lexicon_.hundredWords, 100.0),
                                       std::pair(&lexicon_.thousandWords, 1000.0)}) {
                if (next && words->contains(*next)) {
                    index = p + 2;
                    std::optional<double> rest = continuation();
                    return rest ? base + *rest : base;
                }
            }
            return 1;
        }
    } else if (!isNumberWord(p)) {
        return std::nullopt;
    }
    std::optional<double> v = parseNumberWords();
    if (!v) return std::nullopt;

    const std::size_t i = index;
    // Without a number word after it, "virgule" or "point" is an ordinary word and stays unread.
    if (!wordIs(i, {"virgule", "point"}) || !isNumberWord(i + 1)) return v;
    index = i + 1;
    std::string digits;
    // Words below ten each add one digit: "trois virgule un quatre" collects "14" and gives 3.14.
    while (const std::string* d = word(index)) {
        auto small = lexicon_.smallNumbers.find(*d);
        if (small == lexicon_.smallNumbers.end() || small->second >= 10 || isArticle(*d)) break;
        digits.push_back(static_cast<char>('0' + static_cast<int>(small->second)));
        ++index;
    }
    // With no single digits, the decimals are one whole number: "trois virgule vingt cinq" reads
    // 25 and gives 3.25.
    if (digits.empty()) {
        std::optional<double> whole = parseNumberWords();
        if (whole) {
            constexpr double signedRange = 9223372036854775808.0;  // 2^63
            // The range must be checked before the cast, since converting a double outside the
            // 64-bit range is undefined behavior.
            if (*whole < 0 || *whole >= signedRange || *whole != std::floor(*whole)) {
                failed = true;
                return std::nullopt;
            }
            digits = std::to_string(static_cast<std::int64_t>(*whole));
        }
    }
    if (digits.empty()) {
        index = i;
        return v;
    }
    return *v + decimalFraction(digits);
}

// The group collects what stands below a thousand, and a thousand word moves it into the total:
// "deux mille trois cent vingt" goes 2, total 2000, then 3, 300, 320, and gives 2320.
std::optional<double> NumericParser::parseNumberWords() {
    double total = 0, group = 0;
    const std::string* previous = nullptr;
    bool read = false;
    while (const std::string* w = word(index)) {
        if (read && (*w == "et" || *w == "and")) {
            // The link is skipped only between number words, as in "soixante et onze"; before
            // anything else it ends the number and stays unread.
            if (!isNumberWord(index + 1)) break;
            ++index;
            continue;
        }
        if (isArticle(*w)) break;
        if (auto small = lexicon_.smallNumbers.find(*w); small != lexicon_.smallNumbers.end()) {
            bool eighty = (*w == "vingt" || *w == "vingts") && previous && *previous == "quatre";
            // The 4 of "quatre" is already in the group, so 76 brings it to 80; a following "dix"
            // then makes 90.
            group += eighty ? 76 : small->second;
        } else if (lexicon_.hundredWords.contains(*w)) {
            group = group == 0 ? 100 : group * 100;
        } else if (lexicon_.thousandWords.contains(*w)) {
            total += group == 0 ? 1000 : group * 1000;
            group = 0;
        } else {
            break;
        }
        // A long chain of hundred words can overflow a double, so each step is checked.
        if (!std::isfinite(total) || !std::isfinite(group) || !std::isfinite(total + group)) {
            failed = true;
            return std::nullopt;
        }
        ++index;
        previous = w;
        read = true;
    }
    if (!read) return std::nullopt;
    return total + group;
}

std::optional<double> NumericParser::continuation() {
    if (wordIs(index, {"and"}) && isNumberWord(index + 1)) ++index;
    if (isNumberWord(index)) return parseNumberWords();
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<AINumericQuantity>> extractQuantities(
    const std::vector<NumericToken>& tokens, const AINumericLexicon& lexicon) {
    // An infinite token marks a numeral the tokenizer could not read; the whole list is refused
    // rather than that number being passed over.
    for (const auto& token : tokens)
        if (token.isNumber() && !std::isfinite(token.value)) return std::nullopt;
    NumericParser parser(tokens, lexicon);
    std::vector<AINumericQuantity> found;
    while (parser.index < tokens.size()) {
        std::optional<Reading> reading = parser.nextQuantity();
        // Tested before the reading, because unitStep can return the hours even when the minutes
        // after them set the flag.
        if (parser.failed) return std::nullopt;
        if (!reading) {
            // Moving on by one token keeps the loop going forward after a miss.
            ++parser.index;
            continue;
        }
        // A finite value is refused too if a hundred times it would overflow, so results can be
        // scaled by 100 and stay finite.
        if (!std::isfinite(reading->value) || !std::isfinite(reading->value * 100))
            return std::nullopt;
        found.push_back({reading->value, std::move(reading->unit)});
    }
    return found;
}

}  // namespace VarekAICore
