#pragma once

#include <cstdint>

namespace TermEngine::MacKeyCode {

// The core key value of a hardware key code of the reference keyboard layout (the codes the
// application's key tables and saved bindings use); 0 for a code not in the table.
std::uint32_t tesseltKey(std::uint16_t code);

}  // namespace TermEngine::MacKeyCode
