// A transport failure of a model download (no connection, TLS, refused redirect, time-out), with
// the client's numeric code for the network ledger's detail.
#pragma once

#include <string>

#include "ai-core/errors/AIError.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

class ModelDownloadError final
    : public OmbryCommon::CaseFailure<VarekAICore::URLLoadingErrorCode, int> {
  public:
    ModelDownloadError(Case failureCase, int clientCode, std::string reason);
    int clientCode() const { return payload(); }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

}  // namespace OmbryLibrary
