// What a real program prints: the standard output of a shell command line the test wrote.
#pragma once

#include <stdio.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace OmbryLibrary::Testing {

// The whole standard output of `sh -c commandLine`; throws when it cannot be started or fails.
inline std::string commandOutput(const std::string& commandLine) {
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe) throw std::runtime_error("could not start: " + commandLine);
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = ::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), read);
    if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + commandLine);
    return output;
}

}  // namespace OmbryLibrary::Testing
