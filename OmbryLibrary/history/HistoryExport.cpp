// The export failures' sentences.
#include "OmbryLibrary/history/HistoryExport.h"

namespace OmbryLibrary::HistoryExport {

// Maps each export failure case to a fixed sentence for the user; the texts are string literals,
// so the returned pointer outlives the exception and nothing is allocated, and a value outside the
// listed cases gives an empty text.
const char* Failure::what() const noexcept {
    switch (failureCase()) {
        case FailureCase::tooManyEntries:
            return "This range contains more than 50,000 commands. Choose a smaller date range; "
                   "nothing was exported.";
        case FailureCase::tooLarge:
            return "This export exceeds the safe preparation limit. Choose a smaller date range or "
                   "fewer metadata fields; nothing was exported.";
        case FailureCase::invalidEntry:
            return "A history entry could not be exported safely. Existing history has not been "
                   "changed.";
    }
    return "";
}

}  // namespace OmbryLibrary::HistoryExport
