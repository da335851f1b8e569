#include "osc/OscKittyClipboard.h"

namespace zaririrovi {

osc::KittyClipboardProtocol parseKittyClipboard(std::string_view payload, bool terminatedByBel) {
    const std::size_t separator = payload.find(';');
    if (separator == std::string_view::npos) {
        return {payload, std::nullopt, terminatedByBel};
    }
    return {payload.substr(0, separator), payload.substr(separator + 1), terminatedByBel};
}

}  // namespace zaririrovi
