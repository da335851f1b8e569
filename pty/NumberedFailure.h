#pragma once

#include <exception>

namespace TermPTY {

// A failure named by one case of its layer's enumeration, with the failing call's error number
// for the cases that carry one (0 for the others).
template <typename CaseEnum>
class NumberedFailure : public std::exception {
  public:
    using Case = CaseEnum;

    Case failureCase() const { return case_; }
    int errorNumber() const { return errorNumber_; }
    bool operator==(const NumberedFailure& other) const {
        return case_ == other.case_ && errorNumber_ == other.errorNumber_;
    }

  protected:
    NumberedFailure(Case failureCase, int errorNumber)
        : case_(failureCase), errorNumber_(errorNumber) {}

  private:
    Case case_;
    int errorNumber_;
};

}  // namespace TermPTY
