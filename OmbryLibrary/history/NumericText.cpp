// The numeric character test.
#include "OmbryLibrary/history/NumericText.h"

#include <algorithm>

namespace OmbryLibrary {

bool containsNonNumericCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char byte) {
        const bool digit = byte >= '0' && byte <= '9';
        return !digit && byte != '+' && byte != '-' && byte != '.' && byte != 'E' && byte != 'e';
    });
}

}  // namespace OmbryLibrary
