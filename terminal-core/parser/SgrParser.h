#pragma once

// Walks the parameters of one SGR sequence (CSI Pm m), yielding one attribute change at a
// time. Malformed or unknown forms become `unknown` attributes that consume what they cover;
// the rest of the list still applies.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "parser/CsiSequence.h"
#include "parser/SgrAttribute.h"

namespace zaririrovi {

class SgrParser final {
  public:
    // At most 24 parameters are read; bit i of colonBits says the separator after parameter
    // i was ':' (separators after the 24th count as ';').
    SgrParser(std::span<const std::uint16_t> parameters, std::uint32_t colonBits);
    explicit SgrParser(const CsiParameters& parameters)
        : SgrParser(parameters.view(), parameters.colonBits) {}
    // Starts reading at parameter `start` of a non-empty list, as if the attributes before it
    // had been read.
    SgrParser(std::span<const std::uint16_t> parameters, std::uint32_t colonBits,
              std::size_t start)
        : SgrParser(parameters, colonBits) {
        index_ = start;
        emptyListDone_ = true;
    }

    // The next attribute, or none at the end. An empty list yields one unset, then none.
    std::optional<SgrAttribute> next();
    // The parameter the next attribute starts at.
    std::size_t position() const { return index_; }

  private:
    bool colonAfter(std::size_t i) const;
    // One past the last parameter joined to parameter i by colons.
    std::size_t colonChainEnd(std::size_t i) const;
    SgrAttribute unknown(std::size_t first, std::size_t end);
    SgrAttribute underlineForm(std::size_t at);
    SgrAttribute colorForm(std::size_t at, std::uint16_t which);

    std::span<const std::uint16_t> parameters_;
    std::uint32_t colonBits_;
    std::size_t index_ = 0;
    bool emptyListDone_ = false;
};

}  // namespace zaririrovi
