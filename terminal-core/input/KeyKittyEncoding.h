// The kitty keyboard protocol: keys as CSI sequences with modifiers, event types, alternate keys
// and associated text, as the program's flags ask.
#pragma once

#include "input/KeyEncoder.h"

namespace zaririrovi {

void encodeKittyKey(const KeyEvent& event, const KeyEncoderOptions& options, KeyOutputSink& out);

}  // namespace zaririrovi
