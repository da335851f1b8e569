#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "VarekSecurity/keychain/KeychainError.h"
#include "VarekSecurity/keychain/KeychainQuery.h"

namespace VarekSecurity {

// Maps a failed keychain call's result code to its error and leaves one error-level line in the
// system log (subsystem "com.vareklab.foundation", category "keychain"):
// "<operation> failed: OSStatus <code> service=<service>". Never the account or the data.
KeychainError keychainFailure(std::int32_t status, std::string_view operation,
                              const KeychainQuery& query);

namespace KeychainLog {

inline constexpr const char* subsystem = "com.vareklab.foundation";
inline constexpr const char* category = "keychain";

// Every line written is also handed to the observer (tests read the log this way); an empty
// observer stops that.
void observe(std::function<void(std::string_view line)> observer);

}  // namespace KeychainLog

}  // namespace VarekSecurity
