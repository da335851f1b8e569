#include "OmbryLibrary/ai/localmodel/ModelDownloadError.h"

namespace OmbryLibrary {

ModelDownloadError::ModelDownloadError(Case failureCase, int clientCode, std::string reason)
    : CaseFailure(failureCase, clientCode),
      message_(failureCase == Case::timedOut
                   ? "The model download timed out. Nothing was installed."
                   : "The model download failed (" + reason + "). Nothing was installed.") {}

}  // namespace OmbryLibrary
