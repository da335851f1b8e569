// The traditional key encoding: control bytes, the xterm function-key sequences, modifyOtherKeys.
#pragma once

#include "input/KeyEncoder.h"

namespace zaririrovi {

void encodeLegacyKey(const KeyEvent& event, const KeyEncoderOptions& options, KeyOutputSink& out);

// The xterm modifier parameter (2-16) for the shift, control, alt and super bits of mods.
unsigned xtermModifierParameter(uint16_t mods);

}  // namespace zaririrovi
