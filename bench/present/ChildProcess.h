// Runs a program to its end and collects what it wrote to its standard output (its standard error
// stays the caller's).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace PresentBench {

struct ChildOutput {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string standardOutput;
};

// None when the program could not be started.
std::optional<ChildOutput> runChild(const std::string& program,
                                    const std::vector<std::string>& arguments);

}  // namespace PresentBench
