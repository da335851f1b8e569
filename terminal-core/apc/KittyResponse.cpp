/*
 * Writes a response as an APC string, separating keys by commas only once one has been written:
 * imageId 3 and placementId 7 with the default message give i=3,p=7;OK between the introducer and
 * the terminator.
 */
#include "apc/KittyResponse.h"

namespace zaririrovi {

void KittyResponse::encode(ReplyBuilder& out) const noexcept {
    out.append("\x1b_G");
    bool first = true;
    const auto key = [&](char name, uint32_t value) {
        if (value == 0) return;
        if (!first) out.append(',');
        first = false;
        out.append(name);
        out.append('=');
        out.appendDecimal(value);
    };
    key('i', imageId);
    key('I', imageNumber);
    key('p', placementId);
    key('r', frameNumber);
    out.append(';');
    out.append(message);
    out.append("\x1b\\");
}

}  // namespace zaririrovi
