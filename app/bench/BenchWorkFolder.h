// A private working folder for a benchmark: made with mkdtemp (mode 0700) under $TMPDIR (else
// /tmp) with a fixed prefix, and removed with everything in it when the owner goes, also after a
// failure; symbolic links inside are removed, never followed.
#pragma once

#include <filesystem>
#include <string>

namespace Ombry {

class BenchWorkFolder final {
  public:
    // Throws std::system_error when the folder cannot be made.
    explicit BenchWorkFolder(const std::string& prefix);
    ~BenchWorkFolder();
    BenchWorkFolder(const BenchWorkFolder&) = delete;
    BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace Ombry
