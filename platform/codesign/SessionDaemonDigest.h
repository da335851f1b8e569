#pragma once

#include "platform/codesign/CodeDigest.h"

namespace OmbryCodeSign {

// The digest of the session daemon program as it was built; defined by the generated
// OmbrySessionDaemonDigest library.
const CodeDigest& sessionDaemonDigest();

}  // namespace OmbryCodeSign
