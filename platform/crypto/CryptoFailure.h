#pragma once

#include <cstdint>
#include <exception>

#include "common/CaseFailure.h"

namespace OmbryCrypto {

enum class CryptoFailureCase : std::uint8_t {
    providerError,  // the provider refused an operation or ran out of memory
    invalidLength,  // a key, nonce or output length the primitive does not take
    randomFailure,  // the random generator gave nothing
};

// A primitive the crypto provider could not carry out. Callers map it to their own failure;
// it never carries key or message bytes.
class CryptoFailure : public OmbryCommon::CaseFailure<CryptoFailureCase> {
  public:
    explicit CryptoFailure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

}  // namespace OmbryCrypto
