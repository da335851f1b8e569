#pragma once

#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "base/ReplyBuffer.h"
#include "base/ReplySink.h"
#include "parser/CsiCommandKinds.h"

namespace zaririrovi {

// What the terminal says about itself in the DA answers; the host may supply it.
struct DeviceAttributes {
    static constexpr size_t maxFeatures = 64;
    static constexpr uint16_t defaultFeatures[] = {22};

    uint16_t conformanceLevel = 62;
    std::span<const uint16_t> features = defaultFeatures;  // at most maxFeatures
    uint32_t unitId = 0;                                   // DA3
    uint16_t deviceType = 1;                               // DA2
    uint16_t firmwareVersion = 0;                          // DA2
    uint16_t thirdNumber = 0;                              // DA2
};

// DA1: ESC "[?" level (";" feature)* "c"; DA2: ESC "[>" type ";" firmware ";" third "c";
// DA3: ESC "P!|" unit id as eight upper-case hex digits ESC "\".
Status formatDeviceAttributes(ReplyBuilder& out, DeviceAttributesKind kind,
                              const DeviceAttributes& attributes) noexcept;

// Builds the answer (128 bytes on the stack, then blocks from `allocator`) and writes it;
// nothing when it cannot be built.
inline constexpr size_t deviceAttributesInlineSize = 128;
void writeDeviceAttributes(const ReplySink& reply, DeviceAttributesKind kind,
                           const DeviceAttributes& attributes, Allocator& allocator) noexcept;

}  // namespace zaririrovi
