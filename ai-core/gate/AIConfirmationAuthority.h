#pragma once

#include <cstddef>
#include <string>

#include "ai-core/gate/AIActionProposal.h"
#include "platform/crypto/SymmetricKey.h"

namespace VarekAICore {

class AIToolGate;

// Holds a random 256-bit key for its lifetime and makes the receipts that confirm proposals.
// The key is never stored, exported, derived or printed, and is wiped on release: receipts are
// valid only for this instance. Immutable; any thread.
class AIConfirmationAuthority final {
  public:
    static constexpr std::size_t keyLength = 32;

    // A fresh key from the system's random source; throws OmbryCrypto::CryptoFailure
    // (randomFailure) when it gives nothing.
    AIConfirmationAuthority();
    // For tests: the given key, as it is.
    explicit AIConfirmationAuthority(OmbryCrypto::SymmetricKey key) : key_(std::move(key)) {}

    AIConfirmationReceipt receipt(const AIActionProposal& proposal) const;
    // The bytes a tag authenticates: upper-case id, NUL, turn number, NUL, effect, NUL, the
    // SHA-256 of name NUL arguments JSON, NUL, the sorted data classes as a JSON array, NUL, and
    // expiresAt as the shortest round-trip decimal with a fraction. Not covered: call.id,
    // preview, expiresAtUptime (the gate compares those in full).
    static std::string message(const AIActionProposal& proposal);
    // The expiry date's text in the message: positional, shortest round-trip, always a fraction.
    static std::string dateText(double secondsSince1970);

  private:
    friend class AIToolGate;
    // Checks the id first, then the tag in constant time; a tag of any other length fails.
    bool verifies(const AIConfirmationReceipt& receipt, const AIActionProposal& proposal) const;

    OmbryCrypto::SymmetricKey key_;
};

}  // namespace VarekAICore
