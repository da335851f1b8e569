// Building request packets: the writers that append the wire's fields to a growing buffer, and
// the framing of one packet (length, type, optional id, payload).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "OmbryLibrary/sftp/SFTPWireTypes.h"

namespace OmbryLibrary::SFTP {

using PayloadWriter = std::function<void(Bytes&)>;

void appendUInt32(std::uint32_t value, Bytes& to);
void appendUInt64(std::uint64_t value, Bytes& to);
// A 32-bit length and the bytes (handles, data).
void appendBytes(std::span<const std::uint8_t> bytes, Bytes& to);
// A text as its UTF-8 bytes (paths, extension names).
void appendString(std::string_view text, Bytes& to);
// The flags of the fields present (a pair only when both halves are), then those fields; never
// extended pairs.
void appendAttributes(const Attributes& attributes, Bytes& to);

// Length, type, the id when given, and what payload appends.
Bytes packet(PacketType type, std::optional<std::uint32_t> id, const PayloadWriter& payload = {});
// INIT for version 3, no extensions: 00 00 00 05 01 00 00 00 03.
Bytes initPacket();

}  // namespace OmbryLibrary::SFTP
