#pragma once

// The checksum of a rectangle of the active area (DECRQCRA) and its reply.

#include <cstdint>

#include "base/ReplySink.h"
#include "parser/CsiCommand.h"

namespace zaririrovi {

class Terminal;

// The 16-bit checksum of the requested rectangle (1-based, 0 meaning the default edge,
// inside the margins in origin mode), under the terminal's five-bit checksum extension.
uint16_t rectangleChecksum(Terminal& terminal, const CsiCommand::RectangleChecksum& request) noexcept;

// ESC P id ! ~ XXXX ESC \ in one call.
void replyRectangleChecksum(const ReplySink& reply, uint16_t id, uint16_t checksum) noexcept;

}  // namespace zaririrovi
