// The legacy sequences of the keys that do not type text: cursor and editing keys, function keys,
// the keypad, and backspace, enter, tab and escape.
#pragma once

#include "input/KeyEncoder.h"

namespace zaririrovi {

// Whether the key has sequences in the function-key table at all.
bool hasLegacyFunctionKeyEntry(Key key);

// Writes the table's sequence for the key under the modifier bits (shift, control, alt, super)
// and the encoder's modes. The key must have entries.
void writeLegacyFunctionKey(Key key, uint16_t combination, const KeyEncoderOptions& options,
                            KeyOutputSink& out);

}  // namespace zaririrovi
