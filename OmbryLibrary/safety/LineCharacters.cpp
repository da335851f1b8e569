/*
 * Splits a line into grapheme clusters and answers questions about them by position. The
 * constructor takes one of three paths: ASCII without CR LF needs no table, ASCII with CR LF gets
 * one from a byte scan, and other text is first made valid UTF-8 and then split along ICU's
 * cluster boundaries. slice and isNumeric turn character positions into byte offsets in the stored
 * text.
 */
#include "OmbryLibrary/safety/LineCharacters.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace OmbryLibrary {

namespace {

bool isAscii(std::string_view line) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the comparison without
    // the cast.
    return std::all_of(line.begin(), line.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// One character iterator per thread: making one is costly, and an iterator is not shareable.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failure stays null for the rest of the thread, and splitClusters then works without an
        // iterator.
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

char32_t firstScalarAt(const std::string& text, std::size_t at) {
    UChar32 scalar = 0;
    auto offset = static_cast<std::int32_t>(at);
    // U8_NEXT reads the byte at offset without a bounds check, so at must lie inside the text.
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset,
            static_cast<std::int32_t>(text.size()), scalar);
    return scalar < 0 ? 0xFFFD : static_cast<char32_t>(scalar);
}

}  // namespace

bool isNumericScalar(char32_t scalar) {
    if (scalar < 0x80) return scalar >= '0' && scalar <= '9';
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

LineCharacters::LineCharacters(std::string_view line) {
    if (isAscii(line)) {
        text_.assign(line);
        plainAscii_ = text_.find("\r\n") == std::string::npos;
        if (!plainAscii_) splitAscii();
        return;
    }
    const auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(line.data(), static_cast<std::int32_t>(line.size())));
    // Replacing invalid bytes can change the length, so offsets count in text_ and not in the
    // caller's line.
    unicode.toUTF8String(text_);
    splitClusters();
}

// In ASCII text every byte is a character of its own except CR LF, which is one (GB3).
void LineCharacters::splitAscii() {
    characters_.reserve(text_.size());
    for (std::size_t at = 0; at < text_.size(); ++at) {
        if (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n') {
            // The text a, CR, LF, b becomes three characters beginning at bytes 0, 1 and 3.
            characters_.push_back({static_cast<std::uint32_t>(at), multipleScalars});
            ++at;
            continue;
        }
        characters_.push_back({static_cast<std::uint32_t>(at), static_cast<char32_t>(text_[at])});
    }
}

void LineCharacters::splitClusters() {
    const auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text_.data(), static_cast<std::int32_t>(text_.size())));
    auto* iterator = characterIterator();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
    const auto length = static_cast<std::int32_t>(text_.size());
    // Walk scalars and cluster boundaries together: UTF-16 offsets from the iterator, UTF-8
    // offsets for the text.
    std::int32_t utf8 = 0;
    std::int32_t utf16 = 0;
    auto nextBoundary = unicode.length();
    if (iterator != nullptr) {
        // The iterator refers to unicode without copying it, so the string must stay unchanged
        // until the loop ends.
        iterator->setText(unicode);
        iterator->first();
        nextBoundary = iterator->next();
    }
    while (utf8 < length) {
        const auto begin = utf8;
        std::size_t scalars = 0;
        char32_t first = 0;
        // Without an iterator every scalar stands alone.
        do {
            UChar32 scalar = 0;
            U8_NEXT(bytes, utf8, length, scalar);
            if (scalars == 0) first = static_cast<char32_t>(scalar);
            ++scalars;
            // For a, U+1F44D, b the boundaries are 1, 3 and 4 in UTF-16 units, while the
            // characters begin at bytes 0, 1 and 5; comparing utf8 with a boundary would split in
            // the wrong place.
            utf16 += U16_LENGTH(scalar);
        } while (utf8 < length && iterator != nullptr && utf16 < nextBoundary);
        if (iterator != nullptr) nextBoundary = iterator->next();
        if (nextBoundary == icu::BreakIterator::DONE) nextBoundary = unicode.length();
        characters_.push_back(
            {static_cast<std::uint32_t>(begin), scalars == 1 ? first : multipleScalars});
    }
}

// from must be an existing character unless the range is empty; to may lie past the end, which
// means the end of the text.
std::string_view LineCharacters::slice(std::size_t from, std::size_t to) const {
    if (from >= to) return {};
    const std::size_t first = begin(from);
    const std::size_t end = to < size() ? begin(to) : text_.size();
    return std::string_view(text_).substr(first, end - first);
}

bool LineCharacters::isNumeric(std::size_t i) const {
    if (i >= size()) return false;
    // The first scalar decides, so a digit followed by U+20E3 is numeric although scalar() gives
    // multipleScalars for it.
    return isNumericScalar(firstScalarAt(text_, begin(i)));
}

}  // namespace OmbryLibrary
