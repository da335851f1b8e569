// The rules every command that enters from outside must pass before it is shown to the user:
// one line, no control or bidirectional formatting characters, no detected secret, not too
// long, not blank. The command is never changed, only accepted or refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class CommandHandoffFailureCase { invalid, controls, tooLong, secret };

struct CommandHandoff {
    static constexpr std::size_t maximumCommandBytes = 4096;

    class Failure final : public OmbryCommon::CaseFailure<CommandHandoffFailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // The command unchanged, or throws Failure: invalid when only spaces and tabs (or nothing),
    // or not UTF-8; tooLong above maximumCommandBytes; controls at a C0 or C1 control, a line or
    // paragraph separator, a bidirectional embedding, override or isolate; secret when the
    // default secret rules match. The tests run in that order.
    static std::string validated(std::string_view command);
};

}  // namespace OmbryLibrary
