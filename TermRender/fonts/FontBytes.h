// The bytes of one font file, read-only. The file is mapped into memory where it can be: only
// the pages the faces read become resident, and they are shared with every other program that
// reads the file (a fallback face for one character no longer costs its whole file). Where it
// cannot be mapped, the bytes are copied.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

namespace TermRender {

class FontBytes final {
  public:
    // The whole regular file; null when it cannot be opened or read, is no regular file or is
    // empty.
    static std::shared_ptr<const FontBytes> ofFile(const std::filesystem::path& path);

    explicit FontBytes(std::vector<std::byte> copy);
    ~FontBytes();
    FontBytes(const FontBytes&) = delete;
    FontBytes& operator=(const FontBytes&) = delete;

    const std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    FontBytes(const std::byte* mapped, std::size_t size);

    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::vector<std::byte> copy_;
};

}  // namespace TermRender
