// The tool's side of the editor socket: one connection, one request line out, one reply line
// back.
#pragma once

#include <string>

#include "OmbryLibrary/editor/EditRequest.h"
#include "OmbryLibrary/editor/EditResponse.h"
#include "common/CaseFailure.h"

namespace OmbryCLI {

class EditorSocketClient final {
  public:
    // The longest reply line read.
    static constexpr std::size_t maximumReplyBytes = 65536;

    enum class FailureCase { connect, transfer, malformedReply };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, int> {
      public:
        Failure(Case failureCase, int errorNumber);
        const char* what() const noexcept override { return text_.c_str(); }

      private:
        std::string text_;
    };

    explicit EditorSocketClient(std::string socketPath) : socketPath_(std::move(socketPath)) {}

    // Waits for the reply as long as the application takes. Throws Failure.
    OmbryLibrary::EditResponse send(const OmbryLibrary::EditRequest& request) const;

  private:
    std::string socketPath_;
};

}  // namespace OmbryCLI
