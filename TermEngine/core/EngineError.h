#pragma once

#include <exception>

#include "zaririrovi.h"

namespace TermEngine {

// A core constructor or setting the terminal cannot work without failed; carries its result code.
class EngineError final : public std::exception {
  public:
    enum class Case { tesselt };
    explicit EngineError(TesseltResult code) : code_(code) {}
    Case kind() const { return Case::tesselt; }
    TesseltResult code() const { return code_; }
    const char* what() const noexcept override { return "The terminal could not be created."; }

  private:
    TesseltResult code_;
};

}  // namespace TermEngine
