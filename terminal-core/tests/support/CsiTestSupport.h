#pragma once

// Builds CSI records for tests the way the VT parser collects them: the body after "ESC [",
// with the final byte last ("?25;1h", "38:2::1:2:3m", "3 q").

#include <cstdint>
#include <optional>
#include <string_view>

#include "parser/CsiSequence.h"

namespace zaririrovi::testing {

// The completed record, or none when the parser would drop the sequence (25 parameters).
inline std::optional<CsiSequence> collectCsi(std::string_view body) {
    CsiSequence csi;
    if (body.empty()) return csi;
    std::uint32_t pending = 0;
    bool hasDigits = false;
    for (const char c : body.substr(0, body.size() - 1)) {
        if (c >= '0' && c <= '9') {
            pending = pending * 10 + static_cast<std::uint32_t>(c - '0');
            if (pending > 65535) pending = 65535;
            hasDigits = true;
        } else if (c == ';' || c == ':') {
            auto& p = csi.parameters;
            if (p.count < CsiParameters::kMaxCount) {
                p.values[p.count] = static_cast<std::uint16_t>(pending);
                if (c == ':') p.colonBits |= 1u << p.count;
                ++p.count;
            }
            pending = 0;
            hasDigits = false;
        } else if (csi.intermediateCount < CsiSequence::kMaxIntermediates) {
            csi.intermediates[csi.intermediateCount++] = static_cast<std::uint8_t>(c);
        }
    }
    csi.finalByte = static_cast<std::uint8_t>(body.back());
    return CsiSequence::completed(csi, static_cast<std::uint16_t>(pending), hasDigits);
}

inline CsiSequence csiOf(std::string_view body) {
    return collectCsi(body).value();
}

}  // namespace zaririrovi::testing
