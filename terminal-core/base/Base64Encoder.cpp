/*
 * Encodes three bytes at a time into four characters, then pads a remainder of one or two bytes to
 * a full group; no terminating zero is written.
 */
#include "base/Base64Encoder.h"

namespace zaririrovi {

void base64Encode(const uint8_t* bytes, size_t length, char* out) noexcept {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v =
            (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *out++ = alphabet[(v >> 18) & 63];
        *out++ = alphabet[(v >> 12) & 63];
        *out++ = alphabet[(v >> 6) & 63];
        *out++ = alphabet[v & 63];
    }
    const size_t left = length - i;
    if (left == 0) return;
    // The second byte is read only if it exists. A single 0x41 gives the indexes 16 and 16, so the
    // output is "QQ==".
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (left == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    *out++ = alphabet[(v >> 18) & 63];
    *out++ = alphabet[(v >> 12) & 63];
    *out++ = left == 2 ? alphabet[(v >> 6) & 63] : '=';
    *out++ = '=';
}

}  // namespace zaririrovi
