// The commit this program was built from, written at build time: the short hash, with
// "-modified" when the tree held changes not committed; "unknown" outside a git checkout.
#pragma once

namespace Ombry {

const char* buildCommit();

}  // namespace Ombry
