/*
 * Completes a collected sequence, on a copy, with the parameter still being read.
 */
#include "CsiSequence.h"

namespace zaririrovi {

std::optional<CsiSequence> CsiSequence::completed(const CsiSequence& collected,
                                                  std::uint16_t pendingParameter,
                                                  bool pendingHasDigits) {
    // A full list is refused even with nothing pending, which keeps the append below in bounds.
    if (collected.parameters.count >= CsiParameters::kMaxCount) return std::nullopt;
    CsiSequence csi = collected;
    if (pendingHasDigits) csi.parameters.values[csi.parameters.count++] = pendingParameter;
    return csi;
}

}  // namespace zaririrovi
