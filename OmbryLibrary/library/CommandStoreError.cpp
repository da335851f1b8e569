// The command store's sentences.
#include "OmbryLibrary/library/CommandStoreError.h"

namespace OmbryLibrary {

// Returns string literals, so the pointer outlives the exception object. The switch has no
// default, which lets a compiler warn here when a case is added without its sentence.
const char* CommandStoreError::what() const noexcept {
    switch (failureCase()) {
        case Case::unreadable:
            return "The command library could not be read. The existing file is preserved; repair "
                   "or restore it "
                   "before saving.";
        case Case::changed:
            return "The command library changed outside Ombry. Reopen Ombry before saving; the "
                   "external file has "
                   "been preserved.";
        case Case::secretLiteral:
            return "This command appears to contain a literal secret. Replace it with a secure "
                   "{{!name}} field "
                   "without a saved default value.";
        case Case::busy:
            return "Another process is saving the command library. Try again.";
    }
    // Reached only by a value outside the enumerators; what() still has to return a valid string.
    return "";
}

}  // namespace OmbryLibrary
