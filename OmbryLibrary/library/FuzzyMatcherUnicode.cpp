// The fuzzy matcher over grapheme clusters with ICU: character break iteration, full lower-casing
// in the root locale and canonical equivalence through NFC.
#include "OmbryLibrary/library/FuzzyMatcherUnicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace OmbryLibrary::FuzzyMatcherUnicode {
namespace {

using Score = FuzzyMatcher::Score;

// ICU owns the instance, so only its address is kept and it must not be deleted.
const icu::Normalizer2& nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        return icu::Normalizer2::getNFCInstance(status);
    }();
    return *instance;
}

// A character break iterator of this thread's own (ICU iterators are not shared between threads).
icu::BreakIterator& characterBreaks(int which) {
    // Each slot is filled on its thread's first use and then reused; which must be 0 or 1.
    thread_local std::unique_ptr<icu::BreakIterator> iterators[2];
    auto& iterator = iterators[which];
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }
    return *iterator;
}

// The cluster boundaries of the text: n + 1 offsets for n clusters.
std::vector<std::int32_t> boundaries(const icu::UnicodeString& text, int which) {
    std::vector<std::int32_t> offsets;
    icu::BreakIterator& breaks = characterBreaks(which);
    // The iterator refers to the text instead of owning a copy, so text has to stay alive and
    // unchanged until the loop ends.
    breaks.setText(text);
    for (std::int32_t at = breaks.first(); at != icu::BreakIterator::DONE; at = breaks.next())
        offsets.push_back(at);
    // Keeps the result non-empty, since score computes size() - 1 and would wrap around on an
    // empty vector.
    if (offsets.empty()) offsets.push_back(0);
    return offsets;
}

// Text already known to be in NFC skips the normalisation; a "maybe" from the quick check goes
// through it. If ICU reports an error the text is returned unchanged.
icu::UnicodeString composed(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    if (nfc().quickCheck(text, status) == UNORM_YES && U_SUCCESS(status)) return text;
    // ICU functions do nothing when handed a failed status, so an error from the quick check must
    // be cleared first.
    status = U_ZERO_ERROR;
    icu::UnicodeString normal = nfc().normalize(text, status);
    return U_SUCCESS(status) ? normal : text;
}

// The plain comparison settles the usual case without normalising; composing makes U+00E9 equal to
// "e" followed by U+0301.
bool sameText(const icu::UnicodeString& a, const icu::UnicodeString& b) {
    return a == b || composed(a) == composed(b);
}

// Whether converting the character changes it (compared as canonically equivalent text).
bool changedBy(const icu::UnicodeString& character, bool upper) {
    icu::UnicodeString converted = character;
    if (upper)
        converted.toUpper(icu::Locale::getRoot());
    else
        converted.toLower(icu::Locale::getRoot());
    return !sameText(converted, character);
}

// Both conversions are tested, so digits, which neither changes, and title-case letters, which
// both change, count as neither lower nor upper case.
bool isLowercase(const icu::UnicodeString& character) {
    return changedBy(character, true) && !changedBy(character, false);
}

bool isUppercase(const icu::UnicodeString& character) {
    return changedBy(character, false) && !changedBy(character, true);
}

// The text's cluster at [start, end) without copying.
icu::UnicodeString cluster(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    // The result points into text's buffer and is not NUL-terminated; text must outlive it and
    // stay unmodified.
    return icu::UnicodeString(false, text.getBuffer() + start, end - start);
}

// Only the candidate's side is composed here; wanted must already be in NFC, as needleCharacters
// delivers it.
bool equalsWanted(const icu::UnicodeString& character, const std::u16string& wanted) {
    const icu::UnicodeString normal = composed(character);
    return normal.length() == static_cast<std::int32_t>(wanted.size()) &&
           std::u16string_view(normal.getBuffer(), wanted.size()) == wanted;
}

bool isSeparator(const icu::UnicodeString& character) {
    // The ASCII test must precede the narrowing cast, or U+012D would be cut to 0x2D and pass for
    // "-". A separator carrying a combining mark is longer than one unit and does not count.
    return character.length() == 1 && character[0] < 0x80 &&
           FuzzyMatcher::wordSeparators.find(static_cast<char>(character[0])) !=
               std::string_view::npos;
}

icu::UnicodeString fromUTF8(std::string_view text) {
    // Ill-formed UTF-8 turns into U+FFFD instead of failing.
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

std::vector<std::u16string> needleCharacters(std::string_view query) {
    icu::UnicodeString lower = fromUTF8(query);
    // Lower-casing comes before splitting, in the same order as for the candidate in score, so
    // mappings that grow agree on both sides: U+0130 becomes "i" plus U+0307, still one cluster.
    lower.toLower(icu::Locale::getRoot());
    const std::vector<std::int32_t> offsets = boundaries(lower, 0);
    std::vector<std::u16string> characters;
    for (std::size_t index = 0; index + 1 < offsets.size(); ++index) {
        const icu::UnicodeString character = cluster(lower, offsets[index], offsets[index + 1]);
        // Only the cluster's first code point decides, so CR LF is dropped as a whole, and so is a
        // space with a combining mark.
        if (u_hasBinaryProperty(character.char32At(0), UCHAR_WHITE_SPACE)) continue;
        const icu::UnicodeString normal = composed(character);
        characters.emplace_back(normal.getBuffer(), static_cast<std::size_t>(normal.length()));
    }
    return characters;
}

std::optional<Score> score(const std::vector<std::u16string>& needle, std::string_view candidate) {
    const icu::UnicodeString original = fromUTF8(candidate);
    icu::UnicodeString lower = original;
    lower.toLower(icu::Locale::getRoot());
    // From here on lower must not change, because characterAt returns views into its buffer.
    const std::vector<std::int32_t> offsets = boundaries(lower, 0);
    const std::size_t n = offsets.size() - 1;
    const std::size_t m = needle.size();
    const auto characterAt = [&](std::size_t index) {
        return cluster(lower, offsets[index], offsets[index + 1]);
    };
    // The unchanged candidate's clusters, found only when a capital test needs them.
    std::optional<std::vector<std::int32_t>> originalOffsets;
    // The index counts clusters of the lowered text but is applied to the original's; one beyond
    // the original's last cluster counts as no capital.
    const auto isCapitalAt = [&](std::size_t index) {
        if (!originalOffsets) originalOffsets = boundaries(original, 1);
        if (index + 1 >= originalOffsets->size()) return false;
        return isUppercase(
            cluster(original, (*originalOffsets)[index], (*originalOffsets)[index + 1]));
    };

    std::size_t p = 0;
    std::size_t k = 0;
    Score run = 0;
    Score total = 0;
    while (p < n && k < m) {
        const std::u16string& wanted = needle[k];
        std::size_t j = p;
        // This loop mirrors asciiScore and has to change together with it, since the candidate's
        // bytes alone decide which of the two runs. For "é" against "café" the match is at 3 with
        // bonus 1 and run 1, so the total is 3 and the score 300 - 4 = 296.
        if (!equalsWanted(characterAt(p), wanted)) {
            j = p + 1;
            while (j < n && !equalsWanted(characterAt(j), wanted)) ++j;
            if (j == n) return std::nullopt;
            run = 0;
        }
        Score bonus = FuzzyMatcher::plainBonus;
        if (j == 0) {
            bonus = FuzzyMatcher::startBonus;
        } else {
            const icu::UnicodeString before = characterAt(j - 1);
            // The capital test stands last because its first use splits the original text. For "b"
            // against "caféBar" it gives 7, so the score is 900 - 7 = 893.
            if (isSeparator(before) || (isLowercase(before) && isCapitalAt(j)))
                bonus = FuzzyMatcher::wordStartBonus;
        }
        run += 1;
        total += bonus + FuzzyMatcher::runStep * run;
        ++k;
        p = j + 1;
    }
    if (k < m) return std::nullopt;
    // The length is in clusters, so a decomposed "é" costs one point, like a composed one.
    return FuzzyMatcher::finalScore(total, n);
}

}  // namespace OmbryLibrary::FuzzyMatcherUnicode
