// The name and file-name character checks.
#include "OmbryLibrary/ssh/NameCharacters.h"

#include <algorithm>

namespace OmbryLibrary {

bool containsInvalidNameCharacter(std::string_view text) {
    return !std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool containsInvalidFileNameCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

}  // namespace OmbryLibrary
