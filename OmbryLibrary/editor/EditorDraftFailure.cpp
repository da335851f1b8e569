/*
 * Turns a failure case into the sentence that what() returns. The sentence is built once in the
 * constructor and stored, so what() can stay noexcept and its pointer is valid as long as the
 * exception object.
 */
#include "OmbryLibrary/editor/EditorDraftFailure.h"

namespace OmbryLibrary {
namespace {

using Case = EditorDraftFailureCase;

// Fixed English, never looked up in a table.
std::string sentenceOf(Case failureCase, int error) {
    // There is no default label, so a compiler can warn when a new case has no sentence. The
    // return after the switch covers values outside the enumeration.
    switch (failureCase) {
        case Case::io:
            // The one sentence with a variable part: io(28) reads "(errno 28)".
            return "Recovery could not be saved or read (errno " + std::to_string(error) +
                   "). Existing drafts were retained.";
        case Case::unavailable:
            return "Encrypted draft recovery is unavailable. Your editor text has not been saved "
                   "for recovery.";
        case Case::unsafeLocation:
            return "The recovery folder or file has unsafe ownership or permissions. Existing "
                   "files were retained.";
        case Case::busy:
            return "Recovery is busy. Retry after pending recovery work finishes.";
        case Case::invalidDraft:
            return "A recovery draft is damaged or requires a different key or Ombry version. It "
                   "was retained.";
        case Case::quota:
            return "The recovery storage limit was reached. Save or discard older drafts before "
                   "retrying.";
        case Case::missingKey:
            return "The recovery key is missing. Existing drafts were retained; no replacement "
                   "key was created.";
    }
    return "Recovery failed. Existing drafts were retained.";
}

}  // namespace

EditorDraftFailure::EditorDraftFailure(Case failureCase, int error)
    : CaseFailure(failureCase, failureCase == Case::io ? error : 0),
      sentence_(sentenceOf(failureCase, error)) {}

}  // namespace OmbryLibrary
