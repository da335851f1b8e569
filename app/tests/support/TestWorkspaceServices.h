// Application services with nothing in them but the tests' workspace and tab services: the
// windows a delegate made with them opens are the ones a test's open panes on
// Testing::testWorkspace() list.
#pragma once

#include <memory>

#include "app/entry/AppServices.h"
#include "app/tests/support/TestWorkspace.h"

namespace Ombry::Testing {

inline std::unique_ptr<AppServices> testWorkspaceServices() {
    return std::make_unique<AbsentAppServices>(&testWorkspace(), &testTabServices());
}

// Application services on a workspace of their own whose tabs are made on the tests' tab
// services (with the pane factory the test set there).
inline std::unique_ptr<AppServices> ownWorkspaceServices() {
    return std::make_unique<AbsentAppServices>(nullptr, &testTabServices());
}

}  // namespace Ombry::Testing
