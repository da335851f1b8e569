/*
 * Maps the backends to their raw values and back; the lookup goes through rawValue, so both
 * directions share one set of strings.
 */
#include "OmbryLibrary/ai/CommandModelBackend.h"

#include "common/RawValueLookup.h"

namespace OmbryLibrary {

std::string_view rawValue(CommandModelBackend backend) {
    switch (backend) {
        case CommandModelBackend::mlx:
            return "mlx";
        case CommandModelBackend::foundationModels:
            return "foundationModels";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::optional<CommandModelBackend> commandModelBackend(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allCommandModelBackends, raw,
                                         [](auto each) { return rawValue(each); });
}

}  // namespace OmbryLibrary
