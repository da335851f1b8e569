#include "OmbryLibrary/safety/ControlCharacter.h"

#include <algorithm>

namespace OmbryLibrary {

// Every scalar named here is ASCII, and in UTF-8 an ASCII byte is always that scalar.
bool containsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return (value < 0x20 && value != '\t') || value == 0x7F;
    });
}

}  // namespace OmbryLibrary
