#pragma once

#include <exception>

namespace TermRender {

// The base of each component's Failure: one case of the component's enumeration; the derived
// type gives the sentence shown to the user (what()).
template <typename CaseEnum>
class CaseFailure : public std::exception {
  public:
    using Case = CaseEnum;

    explicit CaseFailure(Case failureCase) : case_(failureCase) {}
    Case failureCase() const { return case_; }

  private:
    Case case_;
};

}  // namespace TermRender
