#pragma once

#include <ostream>

#include "common/CaseFailure.h"

namespace TermPTY {

// The failure of one of the readers of tmux's bytes (parser, layout, inventory rows, snapshot
// reply): one case of the reader's enumeration and nothing else, so no text of the peer leaks
// into a message. The sentence comes from describe(Case), declared beside each enumeration.
template <typename CaseEnum>
class TmuxReaderFailure : public OmbryCommon::CaseFailure<CaseEnum> {
  public:
    explicit TmuxReaderFailure(CaseEnum failureCase)
        : OmbryCommon::CaseFailure<CaseEnum>(failureCase) {}
    const char* what() const noexcept override { return describe(this->failureCase()); }
};

template <typename CaseEnum>
std::ostream& operator<<(std::ostream& out, const TmuxReaderFailure<CaseEnum>& failure) {
    return out << failure.what();
}

}  // namespace TermPTY
