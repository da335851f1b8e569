// The one failure of the SFTP layer: a server status, an unreadable reply, a reply of the wrong
// type, a closed connection or one that stopped answering, each with the sentence shown to the
// user.
#pragma once

#include <cstdint>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary::SFTP {

enum class FailureCase { status, malformed, unexpected, closed, timedOut };

struct FailurePayload {
    std::uint32_t code = 0;  // status: the server's code, not limited to 0-8
    std::string text;        // status: the server's message; malformed: what could not be read
    std::uint8_t type = 0;   // unexpected: the reply's raw type byte
    friend bool operator==(const FailurePayload&, const FailurePayload&) = default;
};

class Failure final : public OmbryCommon::CaseFailure<FailureCase, FailurePayload> {
  public:
    static Failure status(std::uint32_t code, std::string message);
    static Failure malformed(std::string detail);
    static Failure unexpected(std::uint8_t type);
    static Failure closed();
    static Failure timedOut();

    std::uint32_t statusCode() const { return payload().code; }
    const std::string& text() const { return payload().text; }
    std::uint8_t packetType() const { return payload().type; }
    bool isEndOfFile() const { return failureCase() == Case::status && statusCode() == 1; }
    bool isNoSuchFile() const { return failureCase() == Case::status && statusCode() == 2; }

    const char* what() const noexcept override { return description_.c_str(); }

  private:
    Failure(Case failureCase, FailurePayload payload);
    std::string description_;
};

}  // namespace OmbryLibrary::SFTP
