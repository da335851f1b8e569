// The tensor types a GGUF file may name, as the runtime numbers them: how many elements a block
// of each holds and how many bytes the block takes. Kept here so a model file can be checked
// without the runtime; the runtime's tests hold this table to the runtime's own.
#pragma once

#include <cstdint>
#include <optional>

namespace OmbryLocalLM {

struct GgufBlockLayout {
    std::uint32_t elements;
    std::uint32_t bytes;
};

class GgufTensorTypes {
  public:
    // One past the highest type number the runtime knows.
    static constexpr std::uint32_t count = 43;

    // The layout of a type; none for a number past the table or one the runtime no longer reads.
    static std::optional<GgufBlockLayout> layout(std::uint32_t type) noexcept;
};

}  // namespace OmbryLocalLM
