/*
 * Turns a tool's arguments into preview text for a person. render sorts the arguments and gives
 * them to an AIPreviewBuilder, which passes each name and value through renderValue and stores one
 * line per argument; strings and keys go through sanitizeLine on the way, which drops invisible
 * characters and overlays. A line whose text mixes Latin with Greek or Cyrillic letters in one
 * word gets a warning marker.
 */
#include "ai-core/tools/AIToolPreview.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore::AIToolPreview {

namespace {

constexpr std::uint8_t overlayCombiningClass = 1;

// Covers tabs and line breaks, which are control characters, as well as direction overrides such
// as U+202E and zero-width characters such as U+200B, which are format characters.
bool isDroppedCategory(std::int8_t category) {
    switch (category) {
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
            return true;
        default:
            return false;
    }
}

bool isLetterOrNumber(UChar32 first) {
    return u_hasBinaryProperty(first, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLatin(UChar32 scalar) {
    return (scalar >= 0x41 && scalar <= 0x5A) || (scalar >= 0x61 && scalar <= 0x7A) ||
           (scalar >= 0xC0 && scalar <= 0x24F);
}

bool isGreekOrCyrillic(UChar32 scalar) {
    return scalar >= 0x370 && scalar <= 0x52F;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char byte : sanitizeLine(text)) {
        // Escaping keeps a quote inside the text from looking like its end: a"b is shown as
        // "a\"b". Going byte by byte works because no byte of a multi-byte UTF-8 character equals
        // either sign.
        if (byte == '\\' || byte == '"') out += '\\';
        out += byte;
    }
    out += '"';
    return out;
}

// The members in the order previews show them: keys by scalar order of their composed forms
// (byte order for ASCII).
std::vector<const AIToolValue::Object::value_type*> orderedMembers(
    const AIToolValue::Object& members) {
    // Pairs composed copies of the keys with pointers into members, so members must outlive the
    // result. Byte order of UTF-8 is scalar order, so a plain string comparison is enough.
    std::vector<std::pair<std::string, const AIToolValue::Object::value_type*>> keyed;
    keyed.reserve(members.size());
    for (const auto& member : members)
        keyed.emplace_back(canonicalComposition(member.first), &member);
    // The map is in byte order already; a stable sort on the composed form keeps it among equals.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const AIToolValue::Object::value_type*> ordered;
    ordered.reserve(keyed.size());
    for (const auto& [key, member] : keyed) ordered.push_back(member);
    return ordered;
}

}  // namespace

std::string sanitizeLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t marks = 0;
    forEachScalar(text, [&](char32_t scalar) {
        auto code = UChar32(scalar);
        std::int8_t category = u_charType(code);
        if (isDroppedCategory(category)) return;
        // Catches invisible characters of other categories, such as the Hangul filler U+3164,
        // which counts as a letter.
        if (u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return;
        if (u_getCombiningClass(code) == overlayCombiningClass) return;
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK) {
            // Dropped characters returned earlier without touching marks, so an invisible
            // character between two marks does not restart the count.
            if (++marks > maximumConsecutiveMarks) return;
        } else {
            marks = 0;
        }
        appendScalar(out, scalar);
    });
    return out;
}

std::string sanitizeText(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // CR LF is one character, not a line feed: it stays in its line and is dropped there.
        if (text[at] != '\n' || (at > 0 && text[at - 1] == '\r')) continue;
        out += sanitizeLine(text.substr(start, at - start));
        out += '\n';
        start = at + 1;
    }
    out += sanitizeLine(text.substr(start));
    return out;
}

bool hasMixedScriptWord(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    // A break iterator holds its text and position, so threads cannot use one at the same time;
    // each thread keeps its own and sets new text at every call.
    thread_local std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!characters) return false;
    characters->setText(unicode);
    bool latin = false, greekOrCyrillic = false;
    int32_t start = characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        // Only the first scalar of the character decides. A space, hyphen or underscore ends the
        // word, so a Latin word next to a Cyrillic one is no mixture.
        if (!isLetterOrNumber(unicode.char32At(start))) {
            latin = greekOrCyrillic = false;  // a separator ends the word
            continue;
        }
        for (int32_t at = start; at < end; at = unicode.moveIndex32(at, 1)) {
            UChar32 scalar = unicode.char32At(at);
            // A digit adds no script but does not end the word either, so Latin a, 1, Cyrillic б
            // counts as mixed.
            if (!u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC)) continue;
            latin = latin || isLatin(scalar);
            greekOrCyrillic = greekOrCyrillic || isGreekOrCyrillic(scalar);
        }
        if (latin && greekOrCyrillic) return true;
    }
    return false;
}

std::string renderValue(const AIToolValue& value) {
    if (auto text = value.stringValue()) return quoted(*text);
    if (auto elements = value.arrayValue()) {
        std::string out = "[";
        for (std::size_t index = 0; index < elements->size(); ++index) {
            if (index > 0) out += elementSeparator;
            out += renderValue((*elements)[index]);
        }
        return out + "]";
    }
    if (auto members = value.objectValue()) {
        std::string out = "{";
        bool first = true;
        for (const auto* member : orderedMembers(*members)) {
            if (!first) out += elementSeparator;
            first = false;
            out += quoted(member->first);
            out += labelSeparator;
            out += renderValue(member->second);
        }
        return out + "}";
    }
    return value.jsonText();
}

// A string on its own is shown without quotes or escapes; inside an array or object it has both.
std::string displayText(const AIToolValue& value) {
    if (auto text = value.stringValue()) return sanitizeLine(*text);
    return sanitizeLine(renderValue(value));
}

std::string render(std::string_view toolName, const AIToolValue::Object& arguments) {
    AIPreviewBuilder builder(toolName);
    for (const auto* member : orderedMembers(arguments))
        builder.addArgument(member->first, member->second);
    return builder.text();
}

}  // namespace VarekAICore::AIToolPreview

namespace VarekAICore {

// The text is added as it is and must not hold a line feed, because text() separates lines by one;
// addArgument passes renderValue output, whose strings are already sanitized.
void AIPreviewBuilder::addLine(std::string_view label, std::string_view text) {
    std::string line(AIToolPreview::bullet);
    if (AIToolPreview::hasMixedScriptWord(text)) line += AIToolPreview::warningMarker;
    line += AIToolPreview::sanitizeLine(label);
    line += AIToolPreview::labelSeparator;
    line += text;
    lines_.push_back(std::move(line));
}

void AIPreviewBuilder::addArgument(std::string_view name, const AIToolValue& value) {
    // Rendering the name as a string value puts it in quotes, so a separator inside the name is
    // not taken for the one after it.
    addLine(AIToolPreview::renderValue(AIToolValue::string(std::string(name))),
            AIToolPreview::renderValue(value));
}

// Line feeds go between lines only: three lines give two, and no lines give an empty string.
std::string AIPreviewBuilder::text() const {
    std::string out;
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        if (index > 0) out += '\n';
        out += lines_[index];
    }
    return out;
}

}  // namespace VarekAICore
