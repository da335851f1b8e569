/*
 * Builds the French and English word tables and unit patterns by which numbers and units in text
 * are recognised. The word tables are filled directly, while unit spellings pass through adding,
 * which turns them into token patterns and keeps the list ordered by length. standard hands out
 * copies of one shared lexicon, and a caller can extend its copy through adding without affecting
 * others.
 */
#include "ai-core/validation/AINumericLexicon.h"

#include <algorithm>

#include "ai-core/validation/NumericTokenizer.h"

namespace VarekAICore {

namespace {

using Units = AINumericLexicon::Units;

// "km/h": "kmh", then per distance word "D / h" and, per hour word, "D par H", "D per H", "D H".
std::vector<std::string> speedSpellings() {
    // Gives 66 spellings: "kmh", and for each of the five distance words one with the slash and
    // three for each of the four hour words.
    std::vector<std::string> spellings{"kmh"};
    for (std::string distance : {"km", "kilometre", "kilometres", "kilometer", "kilometers"}) {
        spellings.push_back(distance + " / h");
        for (std::string hour : {"heure", "heures", "hour", "hours"}) {
            spellings.push_back(distance + " par " + hour);
            spellings.push_back(distance + " per " + hour);
            spellings.push_back(distance + " " + hour);
        }
    }
    return spellings;
}

// Covers the one-word forms and the split ones, such as "kilowatt heure" or "kilowatts hours", 11
// spellings in all.
std::vector<std::string> energySpellings() {
    std::vector<std::string> spellings{"kwh", "kilowattheure", "kilowattheures"};
    for (std::string power : {"kilowatt", "kilowatts"})
        for (std::string hour : {"heure", "heures", "hour", "hours"})
            spellings.push_back(power + " " + hour);
    return spellings;
}

AINumericLexicon buildStandard() {
    AINumericLexicon lexicon;
    // Both languages share this table, so a word they have in common, such as "six", is listed
    // once. Keys are lowercase and without accents, like those in the other tables. French has no
    // entry of its own for 17 to 19, 70, 80 or 90, which it forms from several words.
    lexicon.smallNumbers = {
        {"zero", 0},      {"un", 1},        {"une", 1},        {"deux", 2},      {"trois", 3},
        {"quatre", 4},    {"cinq", 5},      {"six", 6},        {"sept", 7},      {"huit", 8},
        {"neuf", 9},      {"dix", 10},      {"onze", 11},      {"douze", 12},    {"treize", 13},
        {"quatorze", 14}, {"quinze", 15},   {"seize", 16},     {"vingt", 20},    {"vingts", 20},
        {"trente", 30},   {"quarante", 40}, {"cinquante", 50}, {"soixante", 60}, {"one", 1},
        {"two", 2},       {"three", 3},     {"four", 4},       {"five", 5},      {"seven", 7},
        {"eight", 8},     {"nine", 9},      {"ten", 10},       {"eleven", 11},   {"twelve", 12},
        {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15},   {"sixteen", 16},  {"seventeen", 17},
        {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},    {"thirty", 30},   {"forty", 40},
        {"fifty", 50},    {"sixty", 60},    {"seventy", 70},   {"eighty", 80},   {"ninety", 90}};
    lexicon.hundredWords = {"cent", "cents", "hundred", "hundreds"};
    lexicon.thousandWords = {"mille", "thousand", "thousands"};
    // These words can also be plain articles. "un", "une" and "one" are in smallNumbers too,
    // whereas "a" and "an" appear only here.
    lexicon.weakNumbers = {{"un", 1}, {"une", 1}, {"one", 1}, {"a", 1}, {"an", 1}};
    // Each collective word carries its nominal count, so "dizaine" stands for 10, and the plural
    // "dozens" has the same 12 as "dozen".
    lexicon.approximations = {{"dizaine", 10},      {"douzaine", 12},    {"quinzaine", 15},
                              {"vingtaine", 20},    {"trentaine", 30},   {"quarantaine", 40},
                              {"cinquantaine", 50}, {"soixantaine", 60}, {"centaine", 100},
                              {"dozen", 12},        {"dozens", 12}};
    lexicon.ordinals = {{"troisieme", 3}, {"quatrieme", 4}, {"cinquieme", 5}, {"sixieme", 6},
                        {"septieme", 7},  {"huitieme", 8},  {"neuvieme", 9},  {"dixieme", 10},
                        {"fourth", 4},    {"fifth", 5},     {"sixth", 6},     {"seventh", 7},
                        {"eighth", 8},    {"ninth", 9},     {"tenth", 10}};
    lexicon.hourWords = {"h", "heure", "heures", "hour", "hours", "hr", "hrs"};

    // Some spellings begin with another unit's spelling: "kilowatt heure" with "kilowatt", "km /
    // h" with "km". The length ordering in adding puts the longer ones ahead, so rows need not be
    // arranged for that. Between patterns of equal length the row order decides.
    const std::pair<std::string_view, std::vector<std::string>> units[] = {
        {Units::kilometrePerHour, speedSpellings()},
        {Units::percent, {"pour cent", "per cent", "pourcent", "percent", "%"}},
        {Units::kilowattHour, energySpellings()},
        {Units::degreeCelsius,
         {"\u00B0 c", "degre celsius", "degres celsius", "degree celsius", "degrees celsius",
          "degre c", "degres c", "degree c", "degrees c", "degre", "degres", "degree", "degrees",
          "celsius", "\u00B0"}},
        {Units::kilowatt, {"kw", "kilowatt", "kilowatts"}},
        {Units::wattHour, {"wh"}},
        {Units::metre, {"m", "metre", "metres", "meter", "meters"}},
        {Units::minute, {"min", "mins", "mn", "minute", "minutes"}},
        {Units::second, {"s", "sec", "seconde", "secondes", "second", "seconds"}},
        {Units::euro, {"euro", "euros", "eur", "\u20AC"}},
        {Units::euroCent, {"centime", "centimes", "ct", "cts"}},
        {Units::volt, {"v", "volt", "volts"}},
        {Units::ampere, {"ampere", "amperes", "amp", "amps"}},
        {Units::kilometre, {"km", "kilometre", "kilometres", "kilometer", "kilometers"}},
    };
    // Each call returns a new lexicon that includes the patterns added so far, so the result has
    // to be assigned back.
    for (const auto& [unit, spellings] : units) lexicon = lexicon.adding(unit, spellings);
    return lexicon;
}

}  // namespace

AINumericLexicon AINumericLexicon::standard() {
    // Built on the first call; the language guarantees that concurrent first calls initialise it
    // once.
    static const AINumericLexicon shared = buildStandard();
    return shared;
}

// Leaves this lexicon unchanged and returns an extended copy. Existing patterns of the same unit
// are kept, so new spellings add to them.
AINumericLexicon AINumericLexicon::adding(std::string_view unit,
                                          const std::vector<std::string>& spellings) const {
    AINumericLexicon made = *this;
    for (const auto& spelling : spellings) {
        // Spellings go through the same tokenizer as the texts, so a pattern is made of the same
        // kind of tokens it will be compared with.
        std::vector<NumericToken> tokens = numericTokens(spelling);
        // Boundaries separate clauses and are no part of a unit's spelling.
        std::erase_if(tokens, [](const NumericToken& token) {
            return token.kind == NumericToken::Kind::boundary;
        });
        // A spelling with no tokens left is skipped, so every pattern added here has at least one
        // token.
        if (!tokens.empty()) made.unitPatterns.push_back({std::move(tokens), std::string(unit)});
    }
    // Patterns with more tokens come first, so a search from the front meets "degre celsius"
    // before "degre". The stable sort keeps earlier additions ahead among patterns of equal
    // length, which makes the order predictable when units are added later.
    std::stable_sort(made.unitPatterns.begin(), made.unitPatterns.end(),
                     [](const UnitPattern& a, const UnitPattern& b) {
                         return a.pattern.size() > b.pattern.size();
                     });
    return made;
}

}  // namespace VarekAICore
