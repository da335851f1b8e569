/*
 * Completes a copy of the collected sequence, so the parser's own record keeps its state whether a
 * sequence or none comes back.
 */
#include "parser/CsiSequence.h"

namespace zaririrovi {

std::optional<CsiSequence> CsiSequence::completed(const CsiSequence& collected,
                                                  std::uint16_t pendingParameter,
                                                  bool pendingHasDigits) {
    CsiSequence csi = collected;
    if (!csi.complete(pendingParameter, pendingHasDigits)) return std::nullopt;
    return csi;
}

}  // namespace zaririrovi
