// The one-shot password of a paste event: 22 characters of an alphabet without the look-alikes
// 0, 1, l, I and O, drawn from random bytes without modulo bias (bytes above 227, where 228 =
// 4 x 57 would overweight the first characters, are skipped).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zaririrovi {

inline constexpr std::string_view pastePasswordAlphabet =
    "23456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr size_t pastePasswordLength = 22;
inline constexpr size_t pastePasswordBatch = 44;  // random bytes asked for at a time

using PastePassword = std::array<char, pastePasswordLength>;

// Fills the buffer with random bytes; false when none are available.
using RandomBytesFn = bool (*)(void* context, std::span<uint8_t> out);

// The system's secure random source (getrandom).
bool systemRandomBytes(void* context, std::span<uint8_t> out) noexcept;

// False when the random source failed.
bool drawPastePassword(RandomBytesFn random, void* context, PastePassword& out) noexcept;

}  // namespace zaririrovi
