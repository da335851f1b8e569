// The command store's own failures, each with the fixed sentence shown to the user.
#pragma once

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class CommandStoreErrorCase { unreadable, changed, secretLiteral, busy };

class CommandStoreError final : public OmbryCommon::CaseFailure<CommandStoreErrorCase> {
  public:
    explicit CommandStoreError(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

}  // namespace OmbryLibrary
