#include "CsiSequence.h"

#include <charconv>

namespace zaririrovi {

std::optional<CsiSequence> CsiSequence::completed(const CsiSequence& collected,
                                                  std::uint16_t pendingParameter,
                                                  bool pendingHasDigits) {
    if (collected.parameters.count >= CsiParameters::kMaxCount) return std::nullopt;
    CsiSequence csi = collected;
    if (pendingHasDigits) csi.parameters.values[csi.parameters.count++] = pendingParameter;
    return csi;
}

void formatCsi(std::string& out, const CsiSequence& csi) {
    out += "ESC [ ";
    out += csi.intermediateBytes();
    out += " { ";
    const auto values = csi.parameters.view();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ", ";
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, values[i]).ptr;
        out.append(digits, end);
    }
    out += " } ";
    out += static_cast<char>(csi.finalByte);
}

}  // namespace zaririrovi
