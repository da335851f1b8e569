#pragma once

#include <cstdint>
#include <exception>

namespace OmbryCrypto {

// A primitive the crypto provider could not carry out. Callers map it to their own failure;
// it never carries key or message bytes.
class CryptoFailure : public std::exception {
  public:
    enum class Case : std::uint8_t {
        providerError,  // the provider refused an operation or ran out of memory
        invalidLength,  // a key, nonce or output length the primitive does not take
        randomFailure,  // the random generator gave nothing
    };

    explicit CryptoFailure(Case failureCase) : case_(failureCase) {}
    Case failureCase() const { return case_; }
    const char* what() const noexcept override;

  private:
    Case case_;
};

}  // namespace OmbryCrypto
