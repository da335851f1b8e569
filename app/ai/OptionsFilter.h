// The options panel's filter: the entries of a manual page whose option line or description
// holds the search text, compared in lower case. The lowercased texts are made once per panel,
// so a keystroke is one linear pass of two substring tests per entry.
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "OmbryLibrary/ai/ManPage.h"

namespace Ombry {

class OptionsFilter final {
  public:
    explicit OptionsFilter(const std::vector<OmbryLibrary::ManPage::Entry>& entries);

    // The search text with spaces and tabs removed at both ends, lowercased.
    static QString normalized(const QString& search);
    // The indices of the matching entries, in order; every index for an empty search.
    std::vector<std::size_t> matching(const QString& search) const;

  private:
    std::vector<QString> headers_;
    std::vector<QString> details_;
};

}  // namespace Ombry
