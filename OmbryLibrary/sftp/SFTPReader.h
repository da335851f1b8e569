// A cursor over a reply body. Each read consumes exactly what it returns or throws
// Failure::malformed without consuming anything; after a failure the cursor is not used again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "OmbryLibrary/sftp/SFTPWireTypes.h"

namespace OmbryLibrary::SFTP {

class Reader final {
  public:
    explicit Reader(std::span<const std::uint8_t> body) : body_(body) {}

    std::size_t remaining() const { return body_.size() - position_; }

    std::uint32_t readUInt32();  // "truncated uint32"
    std::uint64_t readUInt64();  // "truncated uint64"
    Bytes readBytes();           // "string length N"
    // The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD: a name always decodes.
    std::string readString();
    // "extended attributes" when more than maximumExtendedPairs are announced; those pairs are
    // read past and dropped.
    Attributes readAttributes();

  private:
    // The next count bytes, which are known to remain.
    std::span<const std::uint8_t> take(std::size_t count);
    std::span<const std::uint8_t> readByteSpan();

    std::span<const std::uint8_t> body_;
    std::size_t position_ = 0;
};

}  // namespace OmbryLibrary::SFTP
