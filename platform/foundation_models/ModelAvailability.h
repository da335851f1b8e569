// Whether a model can answer now, and why not.
#pragma once

#include <optional>

namespace OmbryFoundationModels {

struct ModelAvailability {
    enum class UnavailableReason {
        deviceNotEligible,            // the processor lacks what the runtime needs
        appleIntelligenceNotEnabled,  // never reported here; kept for the callers' mapping
        modelNotReady,                // no model file, or it is still loading
        systemNotReady,               // any other reason
    };
    std::optional<UnavailableReason> unavailableReason;  // absent: available

    static ModelAvailability available() { return {}; }
    static ModelAvailability unavailable(UnavailableReason reason) { return {reason}; }
    bool isAvailable() const { return !unavailableReason; }
    bool operator==(const ModelAvailability&) const = default;
};

}  // namespace OmbryFoundationModels
