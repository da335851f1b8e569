// A transport failure of a model download, by cause (no connection, a name not resolved, a
// server that sends almost nothing or too slowly, a cut connection, a secure connection that
// cannot be verified, an address that is not https), with the sentence shown to the user and
// the HTTP client's numeric code for the network ledger's detail.
#pragma once

#include <cstdint>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class ModelDownloadFailureCase : std::uint8_t {
    noConnection,     // the server could not be reached
    nameNotResolved,  // the server's name could not be resolved
    timedOut,         // (almost) nothing arrived for the idle limit
    tooSlow,          // bytes arrive, but too slowly for the download to end in reasonable time
    cutOff,           // the connection closed before the whole body arrived
    insecure,         // the secure connection could not be set up or its certificate verified
    notHTTPS,         // an address or a redirect that is not https
    other,
};

class ModelDownloadError final : public OmbryCommon::CaseFailure<ModelDownloadFailureCase, int> {
  public:
    // reason: the client's own words, shown only for `other`.
    ModelDownloadError(Case failureCase, int clientCode, const std::string& reason = {});
    // The cause of a failed transfer from the HTTP client's (libcurl's) code.
    static ModelDownloadError fromClientCode(int clientCode, const std::string& reason);

    int clientCode() const { return payload(); }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

}  // namespace OmbryLibrary
