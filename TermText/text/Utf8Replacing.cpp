// UTF-8 decoding with replacement of ill-formed sequences.
#include "TermText/text/Utf8Replacing.h"

namespace TermEngine {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The valid range of the second byte after a lead byte; the rest of the continuation bytes are
// 0x80-0xBF. Zero length: the lead byte itself is invalid.
struct LeadRule {
    int length;
    std::uint8_t secondLow;
    std::uint8_t secondHigh;
};

LeadRule ruleFor(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};  // at most U+10FFFF
    return {0, 0, 0};
}

}  // namespace

std::string decodeUtf8Replacing(const std::uint8_t* bytes, std::size_t length) {
    std::string text;
    if (bytes == nullptr) return text;
    text.reserve(length);
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const LeadRule rule = ruleFor(lead);
        if (rule.length == 0) {
            text += kReplacement;
            ++i;
            continue;
        }
        // Take continuation bytes while they fit; a break ends the maximal subpart.
        std::size_t taken = 1;
        while (taken < static_cast<std::size_t>(rule.length) && i + taken < length) {
            const std::uint8_t next = bytes[i + taken];
            const bool fits = taken == 1 ? next >= rule.secondLow && next <= rule.secondHigh
                                         : next >= 0x80 && next <= 0xBF;
            if (!fits) break;
            ++taken;
        }
        if (taken == static_cast<std::size_t>(rule.length)) {
            text.append(reinterpret_cast<const char*>(bytes + i), taken);
        } else {
            text += kReplacement;
        }
        i += taken;
    }
    return text;
}

}  // namespace TermEngine
