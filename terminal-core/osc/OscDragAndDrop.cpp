#include "osc/OscDragAndDrop.h"

namespace zaririrovi {

osc::DragAndDrop parseDragAndDrop(std::string_view payload, bool terminatedByBel) {
    const std::size_t separator = payload.find(';');
    if (separator == std::string_view::npos) {
        return {payload, std::nullopt, terminatedByBel};
    }
    return {payload.substr(0, separator), payload.substr(separator + 1), terminatedByBel};
}

}  // namespace zaririrovi
