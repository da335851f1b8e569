// The tests' tiny model (written by the build) and copies of it the tests may damage.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLocalLM::Testing {

inline std::filesystem::path tinyModel() {
    return OMBRY_TINY_MODEL;
}

inline std::vector<char> tinyModelBytes() {
    std::ifstream in(tinyModel(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The position of the first occurrence of text in the bytes (the model's header fields).
inline std::size_t find(const std::vector<char>& bytes, const std::string& text) {
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return at == bytes.end() ? std::string::npos : static_cast<std::size_t>(at - bytes.begin());
}

}  // namespace OmbryLocalLM::Testing
