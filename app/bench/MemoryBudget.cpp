// Metrics, JSON and budget.
#include "app/bench/MemoryBudget.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/bench/BenchMode.h"

namespace Ombry {

// Collects measured values in order of arrival and turns that list into either a JSON object or a
// budget verdict. Names need not be unique: json() lets the last value of a name win, while
// compareWithBudget() checks and prints every one. Values are stored unrounded, so a verdict may
// rest on digits that the printed lines do not show.
void MemoryMetrics::record(const std::string& name, double value) {
    metrics_.emplace_back(name, value);
    BenchMode::printLine(fmt::format("{}: {:.2f}", name, value));
}

std::string MemoryMetrics::json() const {
    nlohmann::json object = nlohmann::json::object();  // keys come out sorted
    for (const auto& [name, value] : metrics_)
        object[name] = std::isfinite(value) ? nlohmann::json(std::round(value * 100) / 100)
                                            : nlohmann::json(nullptr);
    return object.dump(2) + "\n";
}

void MemoryMetrics::writeJSON(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << json();
}

int MemoryMetrics::compareWithBudget(const std::string& path) const {
    std::map<std::string, double> maxima;
    bool readable = false;
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const auto budget = nlohmann::json::parse(text.str(), nullptr, false);
        // A file that cannot be opened leaves the stream failed, and broken JSON parses to a
        // discarded value that is no object, so both end as unreadable without an exception.
        if (file && budget.is_object() && budget.contains("max") && budget["max"].is_object()) {
            readable = true;
            for (const auto& [name, maximum] : budget["max"].items()) {
                if (!maximum.is_number()) {
                    readable = false;
                    break;
                }
                maxima[name] = maximum.get<double>();
            }
        }
    }
    if (!readable) {
        // write() goes round the stdio buffer, so pending output is flushed first to keep the
        // order.
        std::fflush(stdout);
        const std::string line = "cannot read budget " + path + "\n";
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
        return 2;
    }
    int status = 0;
    for (const auto& [name, value] : metrics_) {
        const auto maximum = maxima.find(name);
        if (maximum == maxima.end()) continue;
        // A value that is not a number fails.
        const bool passes = !std::isnan(value) && value <= maximum->second;
        // The loop goes on after a failure, so one call lists them all. Equality passes; 100.004
        // against 100 fails although both print as 100.00.
        if (!passes) status = 1;
        BenchMode::printLine(fmt::format("{} {}: {:.2f} (max {:.2f})", passes ? "PASS" : "FAIL",
                                         name, value, maximum->second));
    }
    return status;
}

}  // namespace Ombry
