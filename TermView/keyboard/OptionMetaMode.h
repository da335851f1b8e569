// Which Alt key acts as Meta (sends the key ESC-prefixed instead of typing the layout's text).
#pragma once

#include <optional>
#include <string_view>

namespace TermView {

enum class OptionMetaMode { off, left, right, both };

// "off", "left", "right", "both".
std::string_view rawValue(OptionMetaMode mode);
// Exactly one of the four raw values (case-sensitive), else none.
std::optional<OptionMetaMode> optionMetaModeFromRawValue(std::string_view raw);
// Whether the mode lets Alt act as Meta with these Alt keys held.
bool allowsMeta(OptionMetaMode mode, bool leftAltDown, bool rightAltDown);

}  // namespace TermView
