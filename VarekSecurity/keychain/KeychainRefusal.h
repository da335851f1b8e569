// What a person is told of a keychain error, in the keyring's words on this system (the Secret
// Service on the session bus): one fixed sentence per case and result code, which the caller
// translates. The error's description stays the kit's own text, for logs.
#pragma once

#include <string>

#include "VarekSecurity/keychain/KeychainError.h"

namespace VarekSecurity {

struct KeychainRefusal {
    // The table the sentences are translated in.
    static constexpr const char* table = "Keyring";
    // A fixed sentence; "%1" in it stands for detail.
    const char* sentence = nullptr;
    // The kit's message of a refused policy or name, or the result code the sentences do not
    // name; empty when the sentence holds no "%1".
    std::string detail;
};

KeychainRefusal keychainRefusal(const KeychainError& error);

}  // namespace VarekSecurity
