// The draft store's failure: seven cases, each with its fixed English sentence that says what was
// kept. The recovery service and the editor window raise unavailable and busy themselves too.
#pragma once

#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class EditorDraftFailureCase {
    io,  // carries the errno
    unavailable,
    unsafeLocation,
    busy,
    invalidDraft,
    quota,
    missingKey,
};

class EditorDraftFailure final : public OmbryCommon::CaseFailure<EditorDraftFailureCase, int> {
  public:
    explicit EditorDraftFailure(Case failureCase, int error = 0);
    static EditorDraftFailure io(int error) { return EditorDraftFailure(Case::io, error); }
    // The errno of io, else 0.
    int error() const { return payload(); }
    const char* what() const noexcept override { return sentence_.c_str(); }

  private:
    std::string sentence_;
};

}  // namespace OmbryLibrary
