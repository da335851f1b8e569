/*
 * Copies valid bytes whole and rebuilds other input scalar by scalar.
 */
#include "OmbryLibrary/process/LossyText.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

std::string lossyUTF8(std::string_view bytes) {
    if (VarekAICore::isValidUTF8(bytes)) return std::string(bytes);
    std::string repaired;
    // Only a starting size: one invalid byte may grow to U+FFFD's three.
    repaired.reserve(bytes.size());
    VarekAICore::forEachScalar(bytes, [&](char32_t scalar) { VarekAICore::appendScalar(repaired, scalar); });
    return repaired;
}

}  // namespace OmbryLibrary
