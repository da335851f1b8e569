// Application services with nothing in them but the tests' workspace: the windows a delegate
// made with them opens are the ones a test's open panes on Testing::testWorkspace() list.
#pragma once

#include <memory>

#include "app/entry/AppServices.h"
#include "app/tests/support/TestWorkspace.h"

namespace Ombry::Testing {

inline std::unique_ptr<AppServices> testWorkspaceServices() {
    return std::make_unique<AbsentAppServices>(&testWorkspace());
}

}  // namespace Ombry::Testing
