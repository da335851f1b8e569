// The conflict policy's raw values.
#include "OmbryLibrary/sftp/TransferConflictPolicy.h"

#include "common/RawValueLookup.h"

namespace OmbryLibrary {

std::string_view rawValue(TransferConflictPolicy policy) {
    switch (policy) {
        case TransferConflictPolicy::keepBoth:
            return "keepBoth";
        case TransferConflictPolicy::overwrite:
            return "overwrite";
        case TransferConflictPolicy::skip:
            return "skip";
    }
    return "keepBoth";
}

std::optional<TransferConflictPolicy> transferConflictPolicy(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allTransferConflictPolicies, raw,
                                         [](auto policy) { return rawValue(policy); });
}

}  // namespace OmbryLibrary
