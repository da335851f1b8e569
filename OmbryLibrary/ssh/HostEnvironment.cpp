// Badge, colour and production flag of a host environment.
#include "OmbryLibrary/ssh/HostEnvironment.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace OmbryLibrary {
namespace {

// The length is passed explicitly, so a label holding a NUL byte is converted whole; ICU turns
// ill-formed UTF-8 into U+FFFD instead of failing.
icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8Of(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The first `count` user-perceived characters.
icu::UnicodeString graphemePrefix(const icu::UnicodeString& text, std::size_t count) {
    // ICU calls do nothing when handed a status that already holds an error, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the text comes back uncut: a badge that is too long is preferred to
    // none.
    if (U_FAILURE(status) || !iterator) return text;
    iterator->setText(text);
    // The last boundary reached, in UTF-16 units, not characters: "e" plus a combining accent is
    // one step but moves it to 2. A text shorter than count stops at DONE with its full length
    // here.
    int32_t end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        const int32_t next = iterator->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    return icu::UnicodeString(text, 0, end);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Equality compares the colour as typed, so "ff0000" and "#FF0000" make unequal environments
// although colorHex() gives the same for both.
HostEnvironment HostEnvironment::custom(std::string label, std::string colorHex) {
    HostEnvironment environment(Kind::custom);
    environment.label_ = std::move(label);
    environment.color_ = std::move(colorHex);
    return environment;
}

std::optional<std::string> HostEnvironment::badge() const {
    switch (kind_) {
        case Kind::none: return std::nullopt;
        case Kind::development: return "DEV";
        case Kind::staging: return "STAGING";
        case Kind::production: return "PROD";
        case Kind::custom: break;
    }
    if (label_.empty()) return std::nullopt;
    // The cut comes before upper-casing, which can lengthen the text: twelve "ß" become 24
    // letters. The root locale keeps the result independent of the user's language, such as the
    // Turkish dotted I.
    icu::UnicodeString prefix = graphemePrefix(unicodeOf(label_), badgeLength);
    return utf8Of(prefix.toUpper(icu::Locale::getRoot()));
}

std::optional<std::string> HostEnvironment::colorHex() const {
    switch (kind_) {
        case Kind::none: return std::nullopt;
        case Kind::development: return "34C759";
        case Kind::staging: return "FF9F0A";
        case Kind::production: return "FF3B30";
        case Kind::custom: break;
    }
    return normalizedHex(color_);
}

std::optional<std::array<double, 3>> HostEnvironment::rgb() const {
    const auto hex = colorHex();
    if (!hex) return std::nullopt;
    // stoul cannot throw here, since colorHex() gives only six hex digits or nothing. "FF9F0A"
    // splits into 255, 159 and 10, so about 1.0, 0.624 and 0.039.
    const unsigned long value = std::stoul(*hex, nullptr, 16);
    return std::array<double, 3>{static_cast<double>((value >> 16) & 0xFF) / 255.0,
                                 static_cast<double>((value >> 8) & 0xFF) / 255.0,
                                 static_cast<double>(value & 0xFF) / 255.0};
}

bool HostEnvironment::isProduction() const {
    if (kind_ == Kind::production) return true;
    if (kind_ != Kind::custom) return false;
    // The label is searched whole, not the shortened badge, and a match at any position counts, as
    // in "EU-Prod 2".
    icu::UnicodeString lower = unicodeOf(label_);
    return utf8Of(lower.toLower(icu::Locale::getRoot())).find("prod") != std::string::npos;
}

std::optional<std::string> HostEnvironment::normalizedHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Counted in bytes after one "#" is gone: "#ff9f0a" gives "FF9F0A", while "#fff" and
    // "##ff9f0a" give nothing.
    if (text.size() != 6) return std::nullopt;
    std::string out;
    for (char c : text) {
        if (!isHexDigit(c)) return std::nullopt;
        out += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

}  // namespace OmbryLibrary
