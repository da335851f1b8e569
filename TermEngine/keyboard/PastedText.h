// Pasted text as the terminal sends it inside bracketed paste: the control bytes a paste never
// sends are spaces (ESC among them), every other byte as it was. The same length as the text.
// What the paste review shows of each choice, so it shows exactly what will be sent.
#pragma once

#include <string>
#include <string_view>

namespace TermEngine {

std::string pastedText(std::string_view text);

}  // namespace TermEngine
