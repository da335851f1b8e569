// The keychain settings store: load, and save with read-back verification.
#include "VarekSecurity/applock/KeychainAppLockSettingsStore.h"

#include "VarekSecurity/comparison/ConstantTime.h"
#include "VarekSecurity/keychain/KeychainError.h"

namespace VarekSecurity {

OmbryAsync::Awaitable<std::optional<AppLockSettings>> KeychainAppLockSettingsStore::load() {
    auto reading = store_.read(key_, policy_);
    const auto secret = co_await std::move(reading);
    if (!secret) co_return std::nullopt;
    co_return AppLockSettings::decoded(secret->data());
}

OmbryAsync::Awaitable<void> KeychainAppLockSettingsStore::save(AppLockSettings settings) {
    const auto bytes = settings.encoded();
    auto writing = store_.write(Secret(std::span<const std::uint8_t>(bytes)), key_, policy_);
    co_await std::move(writing);
    auto reading = store_.read(key_, policy_);
    const auto stored = co_await std::move(reading);
    const bool same = stored && stored->withUnsafeBytes([&](std::span<const std::uint8_t> back) {
        return ConstantTime::equal(back, bytes);
    });
    if (!same) throw KeychainError(KeychainError::Case::verificationFailed);
}

}  // namespace VarekSecurity
