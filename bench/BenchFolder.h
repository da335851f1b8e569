// A private folder (under /tmp unless another parent is given) for one benchmark file's data,
// removed when the program ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchFolder final {
  public:
    explicit BenchFolder(const std::string& name, const std::filesystem::path& parent = "/tmp") {
        std::string pattern = (parent / ("ombry-bench-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::filesystem::path path;
};
