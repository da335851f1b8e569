// Cutting the incoming byte stream into packets. A declared length of 0 or above
// maximumPacketLength fails with Failure::malformed ("packet length N"); the caller then ends the
// connection.
#pragma once

#include <span>
#include <vector>

#include "OmbryLibrary/sftp/SFTPWireTypes.h"

namespace OmbryLibrary::SFTP {

// Appends the bytes to the pending buffer and returns every complete packet now in it, in
// arrival order, without its length field; an incomplete tail stays in the buffer. On failure
// the packets already cut out in this call are dropped with it.
std::vector<Bytes> frames(std::span<const std::uint8_t> appending, Bytes& buffer);

}  // namespace OmbryLibrary::SFTP
