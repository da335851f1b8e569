// The limits of every bulk read out of the history and the failures that refuse one. A thrown
// failure always means nothing was exported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/CaseFailure.h"

namespace OmbryLibrary::HistoryExport {

inline constexpr std::size_t maximumEntries = 50'000;
// UTF-8 bytes of the six text fields of all entries one export may read.
inline constexpr std::size_t maximumSourceBytes = 33'554'432;
// Largest export file, separators and trailer included.
inline constexpr std::size_t maximumFileBytes = 16'777'216;

enum class FailureCase : std::uint8_t { tooManyEntries, tooLarge, invalidEntry };

class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

}  // namespace OmbryLibrary::HistoryExport
