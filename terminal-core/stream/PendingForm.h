#pragma once

#include <string_view>

#include "base/CoreError.h"

namespace zaririrovi {

// The forms non-empty pending bytes may take when they leave or enter a terminal (a snapshot
// carries them): an unfinished escape sequence that starts with its only ESC and uses no 8-bit
// introducer, or the lead byte of a UTF-8 character followed by at most two of its
// continuation bytes. Fed to a fresh parser, such bytes only leave it unfinished.
//
// NoPendingState: the bytes leave a fresh parser at rest with no character half read.
// NonCanonicalContinuation: an 8-bit introducer opened a sequence inside another one, or the
// bytes do not start where their sequence or character starts. ReplayWouldCommit: a byte would
// take effect (print, execute a control, dispatch a sequence). Checked in that order.
Status checkPendingForm(std::string_view bytes) noexcept;

}  // namespace zaririrovi
