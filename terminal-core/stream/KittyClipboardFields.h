// Decoding of OSC 5522 field values and payloads: padded base64 (RFC 4648, '=' only at the end
// of the last group, no whitespace) of UTF-8 text with a length limit, and the id filter.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/ByteList.h"

namespace zaririrovi {

enum class FieldDecode : uint8_t { ok, invalid, outOfMemory };

inline constexpr size_t kittyClipboardMimeLimit = 256;
inline constexpr size_t kittyClipboardPasswordLimit = 128;
inline constexpr size_t kittyClipboardNameLimit = 256;
inline constexpr size_t kittyClipboardIdLimit = 512;

// Appends the bytes of padded base64 text (empty text gives nothing).
FieldDecode decodePaddedBase64(std::string_view text, ByteList& out) noexcept;

// A base64 field of UTF-8 text of at most limit decoded bytes; absent or empty gives nothing.
FieldDecode decodeTextField(std::optional<std::string_view> value, size_t limit,
                            ByteList& out) noexcept;

// The id with every byte outside A-Z a-z 0-9 + - . _ removed, cut to kittyClipboardIdLimit.
FieldDecode filterId(std::optional<std::string_view> value, ByteList& out) noexcept;

// Calls each(entry) for every run of text between whitespace (HT, LF, VT, FF, CR, space).
template <typename Each>
void forEachWord(std::string_view text, Each&& each) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (i > start && !each(text.substr(start, i - start))) return;
    }
}

}  // namespace zaririrovi
