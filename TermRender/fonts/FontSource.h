#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TermRender {

// The bytes of one font file, shared and never changed, and which face inside it to use.
struct FontSource {
    std::shared_ptr<const std::vector<std::byte>> data;
    unsigned faceIndex = 0;
    std::string path;  // where the bytes were read from, for messages

    // The whole file; null when it cannot be read or is empty.
    static std::shared_ptr<const std::vector<std::byte>> readFile(
        const std::filesystem::path& path);

    bool operator==(const FontSource& other) const {
        return data == other.data && faceIndex == other.faceIndex;
    }
};

}  // namespace TermRender
