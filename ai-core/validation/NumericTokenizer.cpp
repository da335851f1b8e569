/*
 * Normalizes a text, folds its digits and case, cuts it into user-perceived characters and scans
 * these once to produce numeric tokens. Digits go to a number reader that returns the index after
 * the numeral; letters are gathered into words, and the remaining characters become symbols,
 * boundaries or nothing. A numeral that cannot be read still yields a token, so that the parser
 * can refuse the text instead of missing the number.
 */
#include "ai-core/validation/NumericTokenizer.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <limits>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/redaction/MatchingText.h"

namespace VarekAICore {

namespace {

using Characters = std::vector<std::string_view>;

constexpr double unreadable = std::numeric_limits<double>::infinity();

// Only the first scalar decides a character's class, so a letter followed by combining marks is
// still a letter.
char32_t firstScalar(std::string_view character) {
    std::size_t index = 0;
    return character.empty() ? U'\0' : decodeScalar(character, index);
}

bool isASCIIDigit(std::string_view character) {
    return character.size() == 1 && character[0] >= '0' && character[0] <= '9';
}

bool isNumericCharacter(std::string_view character) {
    return u_getIntPropertyValue(static_cast<UChar32>(firstScalar(character)),
                                 UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(std::string_view character) {
    return u_isalpha(static_cast<UChar32>(firstScalar(character)));
}

// A character whose every scalar is a decimal digit of value 0 to 9 becomes that ASCII digit.
std::string foldedDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::vector<std::size_t> bounds = graphemeBoundaries(text);
    for (std::size_t at = 0; at + 1 < bounds.size(); ++at) {
        std::string_view character = text.substr(bounds[at], bounds[at + 1] - bounds[at]);
        int digit = -1;
        bool allDigits = true;
        forEachScalar(character, [&](char32_t scalar) {
            int value = u_charDigitValue(static_cast<UChar32>(scalar));
            bool decimal = u_charType(static_cast<UChar32>(scalar)) == U_DECIMAL_DIGIT_NUMBER;
            if (!decimal || value < 0 || value > 9)
                allDigits = false;
            else
                digit = value;
        });
        // A digit carrying a combining mark is left as it is; the scan then finds it numeric but
        // not an ASCII digit and marks it unreadable.
        if (allDigits && digit >= 0 && scalarCount(character) == 1)
            out.push_back(static_cast<char>('0' + digit));
        else
            out.append(character);
    }
    return out;
}

// NFD, without the non-spacing marks, then NFC.
std::string foldedDiacritics(std::string_view word) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If the normalizers are unavailable or fail, the word is returned unfolded.
    if (U_FAILURE(status)) return std::string(word);
    icu::UnicodeString decomposed =
        nfd->normalize(icu::UnicodeString::fromUTF8(
                           icu::StringPiece(word.data(), static_cast<std::int32_t>(word.size()))),
                       status);
    icu::UnicodeString kept;
    // Decomposition splits a letter from its accents, so dropping the marks turns "été" into
    // "ete". A scalar may take two UTF-16 units, hence the step by its length.
    for (std::int32_t at = 0; at < decomposed.length();) {
        UChar32 scalar = decomposed.char32At(at);
        if (u_charType(scalar) != U_NON_SPACING_MARK) kept.append(scalar);
        at += U16_LENGTH(scalar);
    }
    icu::UnicodeString composed = nfc->normalize(kept, status);
    if (U_FAILURE(status)) return std::string(word);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

// The value of a run of ASCII digits with an optional "." and fraction; +infinity when it
// overflows, zero when it underflows.
double readDecimal(const std::string& digits) {
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The same error covers values too large and too small, so the whole part decides: only zeros
    // before the point means an underflow, read as zero, and any other digit there means an
    // overflow.
    if (error == std::errc::result_out_of_range) {
        std::size_t point = digits.find('.');
        std::string_view whole = std::string_view(digits).substr(0, point);
        return whole.find_first_not_of('0') == std::string_view::npos ? 0.0 : unreadable;
    }
    if (error != std::errc() || end != digits.data() + digits.size()) return unreadable;
    return value;
}

bool isGroupSeparator(std::string_view character) {
    return character == " " || character == "\u00A0" || character == "\u202F";
}

bool isBoundary(std::string_view character) {
    static constexpr std::string_view boundaries[] = {".", ",", ";",  "!",      "?",     "\n",
                                                      "(", ")", "\"", "\u00AB", "\u00BB"};
    for (auto boundary : boundaries)
        if (character == boundary) return true;
    return false;
}

bool isSymbol(std::string_view character) {
    return character == "%" || character == "\u20AC" || character == "\u00B0" || character == "/" ||
           character == ":";
}

// Reads the number starting at i and returns the index after it.
std::size_t readNumber(const Characters& c, std::size_t i, std::vector<NumericToken>& out) {
    // Collects the numeral as plain digits with "." as its mark: "1 234,5" becomes "1234.5". The
    // character at i must be an ASCII digit, or the collected text would not be a number.
    const std::size_t n = c.size();
    std::string digits;
    std::size_t j = i;
    auto appendRun = [&] {
        while (j < n && isASCIIDigit(c[j])) digits.push_back(c[j++][0]);
    };
    appendRun();
    // A group needs exactly three digits, so "12 3456" stays two numbers. The bound on j + 3 comes
    // first because the tests after it read that far ahead.
    while (j + 3 < n && isGroupSeparator(c[j]) && isASCIIDigit(c[j + 1]) &&
           isASCIIDigit(c[j + 2]) && isASCIIDigit(c[j + 3]) &&
           (j + 4 == n || !isASCIIDigit(c[j + 4]))) {
        for (std::size_t k = 1; k <= 3; ++k) digits.push_back(c[j + k][0]);
        j += 4;
    }
    // At most one mark is taken, and only before a digit; the full stop in "12." is left for the
    // scan, which makes it a boundary.
    if (j + 1 < n && (c[j] == "," || c[j] == ".") && isASCIIDigit(c[j + 1])) {
        digits.push_back('.');
        ++j;
        appendRun();
    }
    out.push_back(NumericToken::number(readDecimal(digits)));
    return j;
}

}  // namespace

std::vector<NumericToken> numericTokens(std::string_view text) {
    std::string normalized;
    for (char32_t scalar : normalizedForMatching(text)) appendScalar(normalized, scalar);
    // The characters below are views into this string, so it must stay alive and unchanged
    // throughout the scan.
    const std::string lowered = lowercased(foldedDigits(normalized));
    std::vector<std::size_t> bounds = graphemeBoundaries(lowered);
    Characters c;
    c.reserve(bounds.size());
    for (std::size_t at = 0; at + 1 < bounds.size(); ++at)
        c.push_back(std::string_view(lowered).substr(bounds[at], bounds[at + 1] - bounds[at]));

    std::vector<NumericToken> out;
    const std::size_t n = c.size();
    for (std::size_t i = 0; i < n;) {
        std::string_view character = c[i];
        // ASCII digits are numeric characters too, so they must be tested before the next branch,
        // which would mark them unreadable.
        if (isASCIIDigit(character)) {
            i = readNumber(c, i, out);
            continue;
        }
        if (isNumericCharacter(character)) {
            out.push_back(NumericToken::number(unreadable));
        } else if (isLetter(character)) {
            // Some letters also have a numeric value, such as the ideograph for three; a word
            // stops before one so that it gets its own unreadable token.
            std::string word;
            while (i < n && isLetter(c[i]) && !isNumericCharacter(c[i])) word.append(c[i++]);
            // Folding "à" would give "a", which the parser can take for the English article and
            // read as 1.
            out.push_back(NumericToken::word(word == "\u00E0" ? word : foldedDiacritics(word)));
            continue;
        } else if (isSymbol(character)) {
            out.push_back(NumericToken::symbol(std::string(character)));
        } else if (character == "-" || character == "\u2212") {
            // "-5" keeps its sign, while "10-20" gives just 10 and 20. A dropped hyphen leaves no
            // token, so "vingt-cinq" arrives as two adjacent words that the parser adds up to 25.
            bool beforeDigit = i + 1 < n && isASCIIDigit(c[i + 1]);
            bool afterSeparator = i == 0 || (!isLetter(c[i - 1]) && !isASCIIDigit(c[i - 1]));
            if (beforeDigit && afterSeparator) out.push_back(NumericToken::symbol("-"));
        } else if (isBoundary(character)) {
            out.push_back(NumericToken::boundary());
        }
        // Spaces, apostrophes and other characters without a branch leave no token, which is why
        // the parser's phrases spell "d'heure" as "d", "heure".
        ++i;
    }
    return out;
}

}  // namespace VarekAICore
