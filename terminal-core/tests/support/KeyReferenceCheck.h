// Compares encoder output with a published reference, row by row. Rows where this terminal
// deliberately differs are listed up front with the bytes it sends instead and why; such a row
// must differ from the reference and match the listed bytes, and every listed difference must be
// met by some row, so the list cannot go stale.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/KeyTestSupport.h"

namespace zaririrovi::test {

struct ExpectedDifference {
    std::string row;   // the reference row and column
    std::string ours;  // the bytes sent here
    std::string reason;
};

class KeyReferenceCheck {
  public:
    explicit KeyReferenceCheck(std::vector<ExpectedDifference> differences) {
        for (auto& difference : differences) differences_[difference.row] = difference;
    }

    ~KeyReferenceCheck() {
        for (const auto& [row, difference] : differences_) {
            EXPECT_TRUE(used_.count(row)) << "listed difference matches no row: " << row;
        }
    }

    void check(const std::string& row, const std::string& actual,
               const std::vector<std::string>& reference) {
        const bool matches =
            std::find(reference.begin(), reference.end(), actual) != reference.end();
        const auto found = differences_.find(row);
        if (found == differences_.end()) {
            EXPECT_TRUE(matches) << row << ": sent " << readable(actual) << ", reference "
                                 << readable(reference.front());
            return;
        }
        used_[row] = true;
        EXPECT_FALSE(matches) << row << ": listed as a difference but matches the reference";
        EXPECT_EQ(readable(actual), readable(found->second.ours))
            << row << " (" << found->second.reason << ")";
    }

    void check(const std::string& row, const std::string& actual, const std::string& reference) {
        check(row, actual, std::vector<std::string>{reference});
    }

  private:
    std::map<std::string, ExpectedDifference> differences_;
    std::map<std::string, bool> used_;
};

}  // namespace zaririrovi::test
