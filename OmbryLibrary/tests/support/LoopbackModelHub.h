// The model hub stood in for by a loopback server in tests: a fetcher that sends each hub
// address to the loopback address a table gives for it, and a file's SHA-256 as sha256sum
// prints it, for a test spec to pin.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/ai/localmodel/URLSessionModelFetcher.h"

namespace OmbryLibrary::Testing {

// Fetches each listed address from its loopback address, any other from a closed port.
class AddressTableFetcher final : public ModelFileFetcher {
  public:
    explicit AddressTableFetcher(URLSessionModelFetcher& real) : real_(real) {}

    // hub address -> loopback address; changed only while no download runs.
    std::map<std::string, std::string> table;

    OmbryAsync::Awaitable<FetchReceipt> fetch(std::string url, std::filesystem::path destination,
                                              Progress progress,
                                              std::optional<std::int64_t> maximumBytes) override {
        const auto found = table.find(url);
        auto fetching =
            real_.fetch(found == table.end() ? "https://127.0.0.1:1/unlisted" : found->second,
                        std::move(destination), std::move(progress), maximumBytes);
        co_return co_await std::move(fetching);
    }

  private:
    URLSessionModelFetcher& real_;
};

// The file's SHA-256 in lowercase hex, as sha256sum prints it; empty when it cannot run.
inline std::string sha256sumOf(const std::filesystem::path& file) {
    const std::string command = "sha256sum '" + file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output.substr(0, output.find_first_of(" \n"));
}

}  // namespace OmbryLibrary::Testing
