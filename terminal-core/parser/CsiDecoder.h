#pragma once

// The one place where the meaning of a CSI sequence is decided: which final byte with which
// private marker or intermediates selects which command, how many parameters it takes, the
// defaults of absent ones and the forms that are refused.

#include <variant>

#include "parser/CsiCommand.h"
#include "parser/CsiSequence.h"
#include "parser/CsiWarning.h"

namespace zaririrovi {

// Nothing (a sequence accepted without effect), exactly one command, or one warning.
using CsiDecodeResult = std::variant<std::monostate, CsiCommand, CsiWarning>;

// Decodes a completed sequence (see CsiSequence::completed). Never fails: a wrong or
// unsupported sequence yields its warning and changes nothing.
CsiDecodeResult decodeCsi(const CsiSequence& csi);

}  // namespace zaririrovi
