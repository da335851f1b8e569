// The quick terminal's menu targets: the panel's controller and the global hot key.
#pragma once

namespace Ombry {

void registerQuickTerminalTargets();

}  // namespace Ombry
