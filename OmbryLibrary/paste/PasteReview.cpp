// Notices, the review's decisions and the escaped preview.
#include "OmbryLibrary/paste/PasteReview.h"

#include <fmt/format.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace OmbryLibrary {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Calls visit(scalar) for each Unicode scalar of UTF-8 text (invalid bytes as U+FFFD) until it
// answers false.
template <typename Visit>
void forEachScalar(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t i = 0;
    while (i < length) {
        UChar32 scalar = 0;
        if (bytes[i] < 0x80) {
            scalar = bytes[i++];
        } else {
            // U8_NEXT reads at most four bytes; the window keeps its int32 offsets small.
            const auto window = static_cast<int32_t>(std::min<std::int64_t>(length - i, 4));
            // U8_NEXT moves the offset past at least one byte even when the bytes are invalid, so
            // the loop always advances; it reports invalid bytes as a negative scalar.
            int32_t offset = 0;
            U8_NEXT(bytes + i, offset, window, scalar);
            i += offset;
            if (scalar < 0) scalar = replacementCharacter;
        }
        if (!visit(static_cast<char32_t>(scalar))) return;
    }
}

bool isLineBreak(char32_t s) {
    return s == 0x0A || s == 0x0D || s == 0x2028 || s == 0x2029;
}
// The C0 range, DEL and the C1 range. LF, CR and tab fall in it too, so a caller that treats line
// breaks differently has to test for them first.
bool isControl(char32_t s) {
    return s < 0x20 || (s >= 0x7F && s <= 0x9F);
}
// The joiners U+200C and U+200D are not in this set: they raise no notice and the preview shows
// them as they are.
bool isInvisible(char32_t s) {
    return s == 0x00AD || s == 0x200B || s == 0x2060 || s == 0xFEFF;
}
bool isDirectionControl(char32_t s) {
    return s == 0x061C || s == 0x200E || s == 0x200F || (s >= 0x202A && s <= 0x202E) ||
           (s >= 0x2066 && s <= 0x2069);
}

bool isEscapedInPreview(char32_t s) {
    if (s == 0x0A) return false;
    return isControl(s) || s == 0x2028 || s == 0x2029 || isInvisible(s) || isDirectionControl(s);
}

void appendUtf8(std::string& out, char32_t scalar) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(scalar), failed);
    // A value that is not a valid scalar sets failed, and then nothing is appended.
    if (!failed) out.append(buffer, static_cast<std::size_t>(length));
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    forEachScalar(text, [&](char32_t) { return ++count, true; });
    return count;
}

}  // namespace

// Members are initialised in the order the header declares them, so original is filled before
// cleaned reads it. The parameter text has been moved from by then and must not be used in this
// constructor.
PasteReview::PasteReview(std::string text, bool riskWarnings)
    : original(std::move(text)), cleaned(PasteCleaner::clean(original)) {
    std::size_t utf16Units = 0;
    forEachScalar(original, [&](char32_t s) {
        ++scalarCount_;
        utf16Units += U16_LENGTH(s);
        // Each scalar raises at most one notice. The line break test has to come before the
        // control test, since LF and CR satisfy both.
        if (isLineBreak(s))
            notices.insert(Notice::lineBreak);
        else if (isControl(s))
            notices.insert(Notice::control);
        else if (isInvisible(s))
            notices.insert(Notice::invisible);
        else if (isDirectionControl(s))
            notices.insert(Notice::bidi);
        return true;
    });
    if (riskWarnings) {
        // The search runs on the text as pasted and not on the cleaned copy.
        risks = PasteRisk::detect(original);
        // Counted in UTF-16 units because scanLimit is: a scalar beyond U+FFFF adds two. A text of
        // exactly 65536 units was searched whole; one more unit makes the scan incomplete.
        riskScanIncomplete = utf16Units > PasteRisk::scanLimit;
    }
}

bool PasteReview::needsReview() const {
    return cleaned.changed() || !notices.empty() || !risks.empty() || riskScanIncomplete;
}

bool PasteReview::isPrivilegesOnly() const {
    // Compares the whole list, so a second risk next to privileges makes this false. The length
    // limit ensures that a preview of the text leaves nothing out.
    return risks == std::vector{PasteRisk::Kind::privileges} && notices.empty() &&
           !cleaned.changed() && !riskScanIncomplete && scalarCount_ <= previewLimit;
}

bool PasteReview::isPossibleMalware() const {
    return std::any_of(risks.begin(), risks.end(), PasteRisk::isMalwareSign);
}

bool PasteReview::exceedsPreviewLimit(std::string_view text) {
    bool exceeds = false;
    std::size_t count = 0;
    forEachScalar(text, [&](char32_t) {
        // Stops at the first scalar past the limit, so a very long text is not read to its end.
        exceeds = ++count > previewLimit;
        return !exceeds;
    });
    return exceeds;
}

std::string PasteReview::preview(std::string_view text, std::string_view note) {
    std::string shown;
    std::size_t position = 0;
    forEachScalar(text, [&](char32_t s) {
        // position counts scalars of the input, not characters written, so an escape of several
        // characters still counts as one. The scalar at index 4096 is the 4097th: a text of
        // exactly 4096 scalars gets no note, in agreement with exceedsPreviewLimit.
        if (position++ == previewLimit) {
            shown += '\n';
            shown += note;
            return false;
        }
        if (isEscapedInPreview(s))
            shown += fmt::format("\u27E6U+{:X}\u27E7", static_cast<std::uint32_t>(s));
        else
            appendUtf8(shown, s);
        return true;
    });
    return shown;
}

std::string PasteReview::truncationNote(std::string_view text) {
    // Starts at one because a text without breaks is still one line. "a\r\nb" gives two: the CR
    // adds a line and the LF after it does not. A break at the very end counts as well, so "a\n"
    // also gives two.
    std::size_t lines = 1;
    bool afterCarriageReturn = false;
    forEachScalar(text, [&](char32_t s) {
        // A wider set than isLineBreak: vertical tab, form feed and U+0085 also start a new line
        // here.
        const bool breaks = s == 0x0A || s == 0x0B || s == 0x0C || s == 0x0D || s == 0x85 ||
                            s == 0x2028 || s == 0x2029;
        // A CR LF pair is one character.
        if (breaks && !(s == 0x0A && afterCarriageReturn)) ++lines;
        afterCarriageReturn = s == 0x0D;
        return true;
    });
    return fmt::format(
        "The preview shows the first {} characters of {} ({} lines); the rest is pasted unseen.",
        previewLimit, scalarCount(text), lines);
}

}  // namespace OmbryLibrary
