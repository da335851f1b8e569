// Sending one request on the editor socket and reading its reply.
#include "cli/socket/EditorSocketClient.h"

namespace OmbryCLI {

OmbryLibrary::EditResponse EditorSocketClient::send(
    const OmbryLibrary::EditRequest& request) const {
    const std::string reply =
        LineExchange::exchange(socketPath_, request.encode() + "\n", maximumReplyBytes, std::nullopt);
    try {
        return OmbryLibrary::EditResponse::decode(reply);
    } catch (const OmbryLibrary::EditResponse::Failure&) {
        throw LineExchange::Failure(LineExchange::Failure::Case::malformedReply, 0);
    }
}

}  // namespace OmbryCLI
