// What a transfer does when its destination exists: publish under a keep-both name, replace it
// in one rename, or fail with Skipped before any byte moves.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

enum class TransferConflictPolicy { keepBoth, overwrite, skip };

inline constexpr std::array<TransferConflictPolicy, 3> allTransferConflictPolicies = {
    TransferConflictPolicy::keepBoth, TransferConflictPolicy::overwrite,
    TransferConflictPolicy::skip};

// "keepBoth", "overwrite", "skip".
std::string_view rawValue(TransferConflictPolicy policy);
std::optional<TransferConflictPolicy> transferConflictPolicy(std::string_view rawValue);

}  // namespace OmbryLibrary
