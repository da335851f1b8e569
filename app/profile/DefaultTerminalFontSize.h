// The point size a new terminal surface opens with: the user default "fontSize", 13 when unset.
#pragma once

#include "app/profile/AppDefaults.h"

namespace Ombry {

inline double defaultTerminalFontSize() {
    return AppDefaults::shared().number("fontSize").value_or(13.0);
}

}  // namespace Ombry
