// The failure of restoring a tab or window from a saved or archived layout: the tab group the
// layout names cannot be built.
#pragma once

#include "common/CaseFailure.h"

namespace Ombry {

enum class WindowLayoutFailureCase { unavailableTabGroup };

class WindowLayoutFailure final : public OmbryCommon::CaseFailure<WindowLayoutFailureCase> {
  public:
    explicit WindowLayoutFailure(Case failureCase = Case::unavailableTabGroup)
        : CaseFailure(failureCase) {}
    const char* what() const noexcept override { return "The new window could not be restored."; }
};

}  // namespace Ombry
