#pragma once

// The one place where the meaning of a CSI sequence is decided: which final byte with which
// private marker or intermediates selects which command, how many parameters it takes, the
// defaults of absent ones and the forms that are refused.
//
// With exceptions, for speed: the stream handler (TerminalStreamHandler::csiDispatch) carries
// out plain SGR ('m'), CUP ('H' and 'f' with at most two parameters), the cursor motions 'A' to
// 'G', 'd' and 'Z', EL ('K', mode up to 2) and ED ('J', a mode it knows), these with at most one
// parameter, itself when they have no intermediates (and all but SGR no colons), without
// decoding them here; the stream front end's SGR fast path does the same for 'm'. Those
// shortcuts must mean what this decoder decides: a change to the decoding of those finals
// changes them too, and StreamCsiShortcutsTest checks on a table of sequences that both paths
// leave the terminal in the same state.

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
