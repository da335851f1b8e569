// Biometric enrollment verdicts.
#include "VarekSecurity/auth/BiometryEnrollment.h"

#include "VarekSecurity/auth/Authenticator.h"
#include "VarekSecurity/comparison/ConstantTime.h"
#include "VarekSecurity/keychain/RawValueTable.h"

namespace VarekSecurity {

// The order matters when both hashes are missing: the result is unavailable, not noBaseline. A
// hash that is present but empty still counts as one and goes to the comparison.
BiometryEnrollment::Verdict BiometryEnrollment::verdict(const Hash& current, const Hash& baseline) {
    if (!current) return Verdict::unavailable;
    if (!baseline) return Verdict::noBaseline;
    return ConstantTime::equal(*current, *baseline) ? Verdict::unchanged : Verdict::changed;
}

// Both parameters are taken by value, so the coroutine keeps the baseline and the authenticator
// alive while it is suspended.
OmbryAsync::Awaitable<BiometryEnrollment::Verdict> BiometryEnrollment::check(
    Hash baseline, std::shared_ptr<Authenticator> authenticator) {
    auto reading = authenticator->biometryDomainState();
    const auto current = co_await std::move(reading);
    co_return verdict(current, baseline);
}

std::string_view rawValue(BiometryEnrollment::Verdict verdict) {
    // Listed in the order of the Verdict enumerators.
    static constexpr RawValueTable<BiometryEnrollment::Verdict, 4> names{
        {"unchanged", "changed", "unavailable", "noBaseline"}};
    return names.text(verdict);
}

}  // namespace VarekSecurity
