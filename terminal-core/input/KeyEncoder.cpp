/*
 * Routes each key event to one of two encoders: any of the five kitty flag bits selects the kitty
 * one, otherwise the legacy one runs.
 */
#include "input/KeyEncoder.h"

#include "input/KeyKittyEncoding.h"
#include "input/KeyLegacyEncoding.h"

namespace zaririrovi {

bool KeyEncoderOptions::altActsAsAlt(uint16_t mods) const {
    // Without the right-side bit, Alt counts as the left key. Whether Alt is held at all is not
    // tested here.
    const bool rightSide = (mods & KeyMods::AltRightSide) != 0;
    switch (optionAsAlt) {
        case OptionAsAlt::never:
            return false;
        case OptionAsAlt::both:
            return true;
        case OptionAsAlt::leftOnly:
            return !rightSide;
        case OptionAsAlt::rightOnly:
            return rightSide;
    }
    return false;
}

void KeyEncoder::encode(const KeyEvent& event, KeyOutputSink& out) const {
    if ((options.kittyFlags & KittyKeyFlags::All) != 0) {
        encodeKittyKey(event, options, out);
    } else {
        encodeLegacyKey(event, options, out);
    }
}

}  // namespace zaririrovi
