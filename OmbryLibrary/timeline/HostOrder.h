// The order in which the timeline lists hosts: the locale's collation as a file browser sorts
// names, case ignored and digit runs compared by value ("host2" before "host10").
#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string_view>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace OmbryLibrary {

class HostOrder final {
  public:
    HostOrder();
    ~HostOrder();
    HostOrder(const HostOrder&) = delete;
    HostOrder& operator=(const HostOrder&) = delete;

    // Negative, zero or positive as left sorts before, with or after right.
    int compare(std::string_view left, std::string_view right) const;

  private:
    // Absent when ICU has no collator: byte order is used then.
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace OmbryLibrary
