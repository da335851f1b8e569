#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

namespace VarekSecurity {

// The shape of every failure of the kit: one case of the component's enumeration and the
// integer that case carries (a size, a count, a byte or a status; 0 for cases that carry none).
// Two failures are equal when case and value are equal. The user sentence comes from what();
// it never carries key bytes, plaintext or accounts.
template <typename CaseEnum>
class KitFailure : public std::exception {
  public:
    using Case = CaseEnum;

    Case failureCase() const { return case_; }
    std::int64_t value() const { return value_; }

    bool operator==(const KitFailure& other) const {
        return case_ == other.case_ && value_ == other.value_;
    }
    std::size_t hashValue() const noexcept {
        const auto caseHash = std::hash<int>{}(static_cast<int>(case_));
        return caseHash ^ (std::hash<std::int64_t>{}(value_) + 0x9e3779b97f4a7c15ULL +
                           (caseHash << 6) + (caseHash >> 2));
    }

  protected:
    KitFailure(Case failureCase, std::int64_t value) : case_(failureCase), value_(value) {}

  private:
    Case case_;
    std::int64_t value_;
};

template <typename Failure>
concept KitFailureType = std::derived_from<Failure, KitFailure<typename Failure::Case>>;

}  // namespace VarekSecurity

// Failures can be kept in hashed containers.
template <VarekSecurity::KitFailureType Failure>
struct std::hash<Failure> {
    std::size_t operator()(const Failure& failure) const noexcept { return failure.hashValue(); }
};
