// The decimal port rule.
#include "OmbryLibrary/ssh/PortRule.h"

#include <algorithm>

namespace OmbryLibrary {

bool isDecimalPort(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    if (text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
    return value >= 1 && value <= 65535;
}

}  // namespace OmbryLibrary
