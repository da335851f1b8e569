/*
 * Turns a KeychainError into one fixed sentence, with a detail text where the sentence has a place
 * for it. The error's case decides first; the unexpected case alone goes on to the numeric result
 * code, which is looked up among the codes the keyring is known to answer with. A code without a
 * sentence there is shown as a number. The sentences are string literals, so the pointer handed
 * back stays valid after the error is gone.
 */
#include "VarekSecurity/keychain/KeychainRefusal.h"

#include "platform/keychain/KeychainStatus.h"

namespace VarekSecurity {
namespace {

// The result codes the keyring underneath answers with (SecretServiceKeychain), and the kit's.
const char* sentenceOfStatus(std::int32_t status) {
    using namespace OmbryKeychain::Status;
    switch (status) {
        case notAvailable:
            return "The keyring (the Secret Service on the session bus) could not be reached or "
                   "refused the request.";
        case noDefaultKeychain:
            return "The keyring has no default collection to keep the key in.";
        case itemNotFound:
            return "The keyring does not hold the key.";
        case duplicateItem:
            return "The keyring already holds a key of that name.";
        case invalidItemReference:
            return "The key vanished from the keyring while it was being used.";
        case decode:
            return "The keyring's answer could not be read.";
        case internalComponent:
            return "The keyring reported an error of its own.";
        case parameter:
            return "The keyring refused the request as malformed.";
        // Null tells keychainRefusal to fall back to the sentence that prints the code.
        default:
            return nullptr;
    }
}

}  // namespace

KeychainRefusal keychainRefusal(const KeychainError& error) {
    using Case = KeychainError::Case;
    // There is no default label, so a compiler that checks enum switches can point out a case
    // added later; until it gets a sentence, such a case would end in the code lookup below.
    switch (error.failureCase()) {
        case Case::locked:
            return {"The keyring is locked. Unlock it and try again.", {}};
        case Case::userCanceled:
            return {"The keyring's request was cancelled.", {}};
        case Case::authenticationFailed:
            return {"The keyring refused to unlock.", {}};
        case Case::missingEntitlement:
            return {"This build is not given its collection in the keyring.", {}};
        case Case::policyMismatch:
            return {"The keyring holds the key with other protection than Ombry asks for.", {}};
        case Case::invalidPolicy:
            return {"The keyring settings were refused: %1.", error.message()};
        case Case::invalidKey:
            return {"The key's name in the keyring was refused: %1.", error.message()};
        case Case::malformedData:
            return {"The keyring holds the key, but its data is missing or of the wrong size.", {}};
        case Case::migrationConflict:
            return {"The keyring holds two different copies of the key.", {}};
        case Case::migrationRecoveryRequired:
            return {"Moving the key within the keyring did not finish; it needs recovering first.",
                    {}};
        case Case::verificationFailed:
            return {"The keyring said the key was stored, but it does not read back as written.",
                    {}};
        case Case::unexpected:
            break;
    }
    // An error that carries no result code goes on as 0.
    const std::int32_t status = error.osStatus().value_or(0);
    // For example, unexpected(-25299) is duplicateItem and gives the sentence about a key of that
    // name; the detail stays empty, since none of these sentences has a "%1".
    if (const char* sentence = sentenceOfStatus(status)) return {sentence, {}};
    return {"The keyring refused the request (code %1).", std::to_string(status)};
}

}  // namespace VarekSecurity
