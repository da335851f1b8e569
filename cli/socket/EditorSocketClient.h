// The tool's side of the editor socket: one connection, one request line out, one reply line
// back.
#pragma once

#include <string>

#include "OmbryLibrary/editor/EditRequest.h"
#include "OmbryLibrary/editor/EditResponse.h"
#include "cli/socket/LineExchange.h"

namespace OmbryCLI {

class EditorSocketClient final {
  public:
    // The longest reply line read.
    static constexpr std::size_t maximumReplyBytes = 65536;

    explicit EditorSocketClient(std::string socketPath) : socketPath_(std::move(socketPath)) {}

    // Waits for the reply as long as the application takes. Throws LineExchange::Failure
    // (malformedReply for a reply that does not decode).
    OmbryLibrary::EditResponse send(const OmbryLibrary::EditRequest& request) const;

  private:
    std::string socketPath_;
};

}  // namespace OmbryCLI
