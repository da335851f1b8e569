// The memory benchmark's metrics, their JSON file and the comparison with a budget file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Ombry {

class MemoryMetrics {
  public:
    // Appends the metric and prints "name: value" with two decimals.
    void record(const std::string& name, double value);
    const std::vector<std::pair<std::string, double>>& all() const { return metrics_; }

    // A JSON object of every metric rounded to two decimals (halves away from zero), keys sorted,
    // pretty-printed.
    std::string json() const;
    // Writes json() to the path; a failure is ignored.
    void writeJSON(const std::string& path) const;
    // Compares every metric that has a maximum in the budget file's "max" object, printing a PASS
    // or FAIL line for each in measurement order: 0 when all passed, 1 when one failed, 2 (after
    // "cannot read budget PATH" on standard error) when the file is not such a budget.
    int compareWithBudget(const std::string& path) const;

  private:
    std::vector<std::pair<std::string, double>> metrics_;
};

}  // namespace Ombry
