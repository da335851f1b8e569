/*
 * Turns the text of protocol fields into bytes appended to a caller's list, reporting bad input
 * apart from a failed append. decodeTextField adds a length limit and a UTF-8 check on top of the
 * base64 decoder. Both it and filterId measure the whole list against their limit, so they count
 * on getting it empty.
 */
#include "stream/KittyClipboardFields.h"

#include <array>

#include "base/Base64.h"
#include "osc/OscUtf8.h"

namespace zaririrovi {

FieldDecode decodePaddedBase64(std::string_view text, ByteList& out) noexcept {
    const size_t n = text.size();
    if (n == 0) return FieldDecode::ok;
    if (n % 4 != 0) return FieldDecode::invalid;
    // n is at least 4 here, so both indexes are valid. This refuses endings such as "ab=c".
    if (text[n - 2] == '=' && text[n - 1] != '=') return FieldDecode::invalid;
    constexpr size_t piece = 1024;  // characters decoded per step, whole groups
    std::array<uint8_t, piece / 4 * 3> bytes;
    for (size_t at = 0; at < n; at += piece) {
        const std::string_view part = text.substr(at, piece);
        const bool last = at + part.size() == n;
        size_t pads = 0;
        // Padding can stand in the last piece alone; an '=' anywhere else is refused below.
        if (last) pads = (part.back() == '=') + (part[part.size() - 2] == '=');
        if (part.substr(0, part.size() - pads).find('=') != std::string_view::npos) {
            return FieldDecode::invalid;
        }
        const ptrdiff_t decoded =
            simd_base64_decode(part.data(), part.size(), bytes.data(), Base64Whitespace::refuse);
        // The decoded length must match exactly: "QQ==" has 4 characters and 2 pads, so 4 / 4 * 3
        // - 2 = 1 byte. A refusal in a later piece leaves the bytes of earlier pieces in out.
        if (decoded < 0 || static_cast<size_t>(decoded) != part.size() / 4 * 3 - pads) {
            return FieldDecode::invalid;
        }
        if (!out.append(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<size_t>(decoded)))) {
            return FieldDecode::outOfMemory;
        }
    }
    return FieldDecode::ok;
}

FieldDecode decodeTextField(std::optional<std::string_view> value, size_t limit,
                            ByteList& out) noexcept {
    if (!value || value->empty()) return FieldDecode::ok;
    // Refuses overlong text before decoding it. A limit of 128 allows 130 / 3 * 4 = 172
    // characters, which can hold 129 bytes, so the exact size is tested again after decoding.
    if (value->size() > (limit + 2) / 3 * 4) return FieldDecode::invalid;
    if (FieldDecode d = decodePaddedBase64(*value, out); d != FieldDecode::ok) return d;
    if (out.size() > limit || !validateUtf8(out.view())) return FieldDecode::invalid;
    return FieldDecode::ok;
}

FieldDecode filterId(std::optional<std::string_view> value, ByteList& out) noexcept {
    if (!value) return FieldDecode::ok;
    for (char c : *value) {
        // An overlong id is cut, not refused; removed bytes do not count towards the limit.
        if (out.size() == kittyClipboardIdLimit) break;
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '_';
        if (kept && !out.append(std::string_view(&c, 1))) return FieldDecode::outOfMemory;
    }
    return FieldDecode::ok;
}

}  // namespace zaririrovi
