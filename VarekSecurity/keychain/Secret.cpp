// Secrets: construction, text view, redacted printing and constant-time equality.
#include "VarekSecurity/keychain/Secret.h"

#include <ostream>

#include "VarekSecurity/comparison/ConstantTime.h"

namespace VarekSecurity {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = bytes[at];
        std::size_t length = 0;
        // These bounds apply to the second byte only. Four lead bytes narrow them below, which
        // rules out the forbidden ranges without decoding the character.
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes,
            // and 0x80 to 0xBF cannot start a character.
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 9F BF would spell U+07FF, which fits in two bytes.
            if (lead == 0xE0) low = 0xA0;
            // ED A0 80 would be U+D800, the first surrogate.
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 8F BF BF would spell U+FFFF, which fits in three bytes.
            if (lead == 0xF0) low = 0x90;
            // F4 90 80 80 would be U+110000, one past the last code point.
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Stops the loop below from reading past the end: a text ending in E2 82 has two bytes
        // left where three are needed.
        if (bytes.size() - at < length) return false;
        for (std::size_t index = 1; index < length; ++index) {
            const auto next = bytes[at + index];
            const auto minimum = index == 1 ? low : std::uint8_t{0x80};
            const auto maximum = index == 1 ? high : std::uint8_t{0xBF};
            if (next < minimum || next > maximum) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

Secret::Secret(std::string_view text) : storage_(text.begin(), text.end()) {}

Secret::Secret(std::span<const std::uint8_t> bytes) : storage_(bytes.begin(), bytes.end()) {}

std::optional<std::string> Secret::string() const {
    // An empty secret passes the check and gives an empty text, not an absent one.
    if (!isValidUtf8(storage_)) return std::nullopt;
    return std::string(storage_.begin(), storage_.end());
}

bool Secret::operator==(const Secret& other) const {
    return ConstantTime::equal(storage_, other.storage_);
}

std::ostream& operator<<(std::ostream& out, const Secret& secret) {
    return out << secret.description();
}

}  // namespace VarekSecurity
