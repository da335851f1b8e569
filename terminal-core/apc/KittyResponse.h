#pragma once

#include <cstdint>
#include <string_view>

#include "base/ReplyBuffer.h"

namespace zaririrovi {

// The outcome of one kitty graphics action: "OK" or a failure text, with the ids it answers for.
struct KittyResponse {
    static constexpr std::string_view ok = "OK";

    std::string_view message = ok;
    uint32_t imageId = 0;
    uint32_t imageNumber = 0;
    uint32_t placementId = 0;
    uint32_t frameNumber = 0;

    bool isOk() const noexcept { return message == ok; }

    // ESC _ G i=..,I=..,p=..,r=.. ; message ESC \ with only the non-zero keys.
    void encode(ReplyBuilder& out) const noexcept;
};

}  // namespace zaririrovi
