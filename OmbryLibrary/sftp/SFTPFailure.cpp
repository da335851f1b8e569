// The failure sentences of the SFTP layer.
#include "OmbryLibrary/sftp/SFTPFailure.h"

#include "OmbryLibrary/sftp/SFTPWireTypes.h"

namespace OmbryLibrary::SFTP {
namespace {

// Code 2 with the text "No such file" gives "No such file (noSuchFile)"; without text it gives
// "noSuchFile" alone.
std::string describe(FailureCase failureCase, const FailurePayload& payload) {
    switch (failureCase) {
        case FailureCase::status: {
            const std::string code = statusCodeText(payload.code);
            return payload.text.empty() ? code : payload.text + " (" + code + ")";
        }
        case FailureCase::malformed:
            return "Malformed SFTP reply: " + payload.text;
        case FailureCase::unexpected:
            return "Unexpected SFTP reply type " + std::to_string(payload.type) + ".";
        case FailureCase::closed:
            return "The SFTP connection closed.";
        case FailureCase::timedOut:
            return "The SFTP connection stopped responding.";
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return {};
}

}  // namespace

// The sentence is built once here, so what() can be noexcept and return a pointer that lasts as
// long as the Failure does. It is made from this->payload() because the parameter has already been
// moved into the base, which is initialized first.
Failure::Failure(Case failureCase, FailurePayload payload)
    : CaseFailure(failureCase, std::move(payload)),
      description_(describe(failureCase, this->payload())) {}

Failure Failure::status(std::uint32_t code, std::string message) {
    // The braces follow the order of FailurePayload's fields: code, text, type.
    return Failure(Case::status, {code, std::move(message), 0});
}
Failure Failure::malformed(std::string detail) {
    return Failure(Case::malformed, {0, std::move(detail), 0});
}
Failure Failure::unexpected(std::uint8_t type) {
    return Failure(Case::unexpected, {0, {}, type});
}
Failure Failure::closed() {
    return Failure(Case::closed, {});
}
Failure Failure::timedOut() {
    return Failure(Case::timedOut, {});
}

}  // namespace OmbryLibrary::SFTP
