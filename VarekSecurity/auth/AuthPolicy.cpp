// Owner authentication policies and biometry kinds with their coded names.
#include "VarekSecurity/auth/AuthPolicy.h"

#include "VarekSecurity/keychain/RawValueTable.h"

namespace VarekSecurity {
namespace {

// The table holds names without their enumerators, so position is the only link: a new policy
// needs its name at the same place here as in the enum, and the size raised.
constexpr RawValueTable<AuthPolicy, 3> policyNames{
    {"deviceOwner", "biometricsOnly", "biometricsOrCompanion"}};
constexpr RawValueTable<BiometryKind, 4> biometryNames{{"none", "touchID", "faceID", "opticID"}};

}  // namespace

std::string_view rawValue(AuthPolicy policy) { return policyNames.text(policy); }
std::optional<AuthPolicy> authPolicy(std::string_view rawValue) {
    return policyNames.find(rawValue);
}

std::string_view rawValue(BiometryKind kind) { return biometryNames.text(kind); }
std::optional<BiometryKind> biometryKind(std::string_view rawValue) {
    return biometryNames.find(rawValue);
}

// Platform numbers are not enumerator values: 4 gives opticID, whose own value is 3, so a cast
// could not replace the switch. 0, 3 and negative numbers end as none.
BiometryKind biometryKindOfType(std::int64_t platformType) {
    switch (platformType) {
        case 1:
            return BiometryKind::touchID;
        case 2:
            return BiometryKind::faceID;
        case 4:
            return BiometryKind::opticID;
        default:
            return BiometryKind::none;
    }
}

}  // namespace VarekSecurity
