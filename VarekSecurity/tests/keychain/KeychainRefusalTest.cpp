// What a person is told of a keychain error: the keyring's words, with the kit's message or an
// unnamed result code where the sentence leaves room for it, and never the error's code name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VarekSecurity/keychain/KeychainRefusal.h"
#include "platform/keychain/KeychainStatus.h"

namespace VarekSecurity {
namespace {

std::string keyringWords(const KeychainError& error) {
    const auto refusal = keychainRefusal(error);
    std::string text = refusal.sentence ? refusal.sentence : "";
    if (const auto field = text.find("%1"); field != std::string::npos)
        text.replace(field, 2, refusal.detail);
    return text;
}

TEST(KeychainRefusalTest, ErrorsAreToldInTheKeyringsWords) {
    namespace Status = OmbryKeychain::Status;
    const struct {
        KeychainError error;
        const char* text;
    } cases[] = {
        {KeychainError::fromStatus(Status::notAvailable),
         "The keyring (the Secret Service on the session bus) could not be reached or refused the "
         "request."},
        {KeychainError::fromStatus(Status::interactionNotAllowed),
         "The keyring is locked. Unlock it and try again."},
        {KeychainError::fromStatus(Status::noDefaultKeychain),
         "The keyring has no default collection to keep the key in."},
        {KeychainError::fromStatus(Status::duplicateItem),
         "The keyring already holds a key of that name."},
        {KeychainError::invalidKey("the account is empty"),
         "The key's name in the keyring was refused: the account is empty."},
        {KeychainError::fromStatus(-67671), "The keyring refused the request (code -67671)."},
        {KeychainError::fromStatus(0), "The keyring refused the request (code 0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.what());
        EXPECT_EQ(keyringWords(c.error), c.text);
    }
}

// Every case, and every result code the keyring underneath answers with, has a sentence of its
// own: none is left empty or unended, none shows the code name the error prints for logs, and
// only the sentences with room for a detail get one.
TEST(KeychainRefusalTest, EveryCaseAndResultCodeHasASentence) {
    namespace Status = OmbryKeychain::Status;
    using Case = KeychainError::Case;
    std::vector<KeychainError> errors = {KeychainError::invalidPolicy("p"),
                                         KeychainError::invalidKey("k")};
    for (const Case failureCase :
         {Case::locked, Case::userCanceled, Case::authenticationFailed, Case::missingEntitlement,
          Case::policyMismatch, Case::malformedData, Case::migrationConflict,
          Case::migrationRecoveryRequired, Case::verificationFailed})
        errors.emplace_back(failureCase);
    for (const std::int32_t status :
         {Status::parameter, Status::notAvailable, Status::itemNotFound, Status::duplicateItem,
          Status::invalidItemReference, Status::noDefaultKeychain, Status::internalComponent,
          Status::decode})
        errors.push_back(KeychainError::unexpected(status));
    for (const auto& error : errors) {
        SCOPED_TRACE(error.what());
        const auto refusal = keychainRefusal(error);
        ASSERT_NE(refusal.sentence, nullptr);
        const std::string sentence = refusal.sentence;
        EXPECT_TRUE(sentence.ends_with(".")) << sentence;
        EXPECT_EQ(sentence.find("KeychainError"), std::string::npos);
        EXPECT_EQ(sentence.find("%1") != std::string::npos, !refusal.detail.empty());
        EXPECT_EQ(sentence.find("code"), std::string::npos) << "a code the sentences name";
    }
}

}  // namespace
}  // namespace VarekSecurity
