// The keychain failure line in the system log.
#include "VarekSecurity/keychain/KeychainLog.h"

#include <syslog.h>

#include <string>

#include "common/Locked.h"

namespace VarekSecurity {
namespace {

using Observer = std::function<void(std::string_view)>;

// Writes a line to the system log for a failed keychain call, hands the same line to an observer
// if one is set, and returns the matching error for the caller to throw. The observer sits in one
// process-wide box, created on first use and reached under its lock.
OmbryCommon::Locked<Observer>& observerBox() {
    static OmbryCommon::Locked<Observer> box;
    return box;
}

void write(const std::string& line) {
    ::syslog(LOG_USER | LOG_ERR, "%s[%s]: %s", KeychainLog::subsystem, KeychainLog::category,
             line.c_str());
    // The observer is copied under the lock and called after its release, so it may itself call
    // observe or cause another line without waiting on that lock.
    const auto observer = observerBox().withLock([](Observer& value) { return value; });
    if (observer) observer(line);
}

}  // namespace

KeychainError keychainFailure(std::int32_t status, std::string_view operation,
                              const KeychainQuery& query) {
    write(std::string(operation) + " failed: OSStatus " + std::to_string(status) +
          " service=" + query.service);
    return KeychainError::fromStatus(status);
}

void KeychainLog::observe(std::function<void(std::string_view line)> observer) {
    observerBox().withLock([&](Observer& value) { value = std::move(observer); });
}

}  // namespace VarekSecurity
