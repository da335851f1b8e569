// Pasted text turned into bytes for the program: the safety test, control bytes made spaces,
// line feeds made carriage returns outside bracketed paste, and the bracketed-paste markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/ReplySink.h"

namespace zaririrovi {

inline constexpr std::string_view bracketedPasteStart = "\x1b[200~";
inline constexpr std::string_view bracketedPasteEnd = "\x1b[201~";
// The encoded text leaves in pieces of at most this many bytes.
inline constexpr size_t pasteChunkBytes = 4096;

// False when the text could run commands unseen: the end marker anywhere, and outside bracketed
// paste also a line feed or a carriage return.
bool pasteIsSafe(std::string_view text, bool bracketed) noexcept;

// Writes the encoded paste to `sink` (the markers around it when `bracketed`).
void encodePaste(std::string_view text, bool bracketed, const ReplySink& sink) noexcept;

// Encodes `length` bytes in place (the piece-wise step of encodePaste).
void sanitizePasteBytes(uint8_t* bytes, size_t length, bool bracketed) noexcept;

}  // namespace zaririrovi
