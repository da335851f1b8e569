#pragma once

#include "common/CaseFailure.h"
#include "zaririrovi.h"

namespace TermEngine {

enum class EngineErrorCase { tesselt };

// A core constructor or setting the terminal cannot work without failed; carries its result code.
class EngineError final : public OmbryCommon::CaseFailure<EngineErrorCase, TesseltResult> {
  public:
    explicit EngineError(TesseltResult code) : CaseFailure(Case::tesselt, code) {}
    Case kind() const { return failureCase(); }
    TesseltResult code() const { return payload(); }
    const char* what() const noexcept override { return "The terminal could not be created."; }
};

}  // namespace TermEngine
