// A structural check of a GGUF model file made before the runtime reads it: the header, every
// key-value entry and every tensor record must lie inside the file, and every tensor's data must
// fit between the aligned data start and the end of the file. The runtime itself trusts much of
// this; a damaged or hostile file is refused here with LocalLMFailure(malformedModelFile).
// The file is read sequentially through a small buffer; no count read from the file sizes an
// allocation before it has been checked against the bytes that remain.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace OmbryLocalLM {

struct GgufFileSummary {
    std::uint32_t version = 0;
    std::uint64_t tensorCount = 0;
    std::uint64_t keyValueCount = 0;
    std::string architecture;  // general.architecture, empty when absent
    std::uint64_t fileSize = 0;
};

class GgufFileCheck {
  public:
    static constexpr std::uint64_t minimumFileSize = 24;  // magic, version, two counts
    static constexpr std::uint64_t maximumTensors = 65536;
    static constexpr std::uint64_t maximumKeyValues = 65536;
    static constexpr std::uint64_t maximumStringBytes = 64ull << 20;
    static constexpr std::uint64_t maximumArrayLength = 1ull << 26;
    static constexpr std::uint32_t maximumDimensions = 4;
    static constexpr std::uint32_t maximumNesting = 2;  // arrays of arrays, no deeper
    static constexpr std::uint64_t defaultAlignment = 32;

    // Throws LocalLMFailure(malformedModelFile) with the reason as detail.
    static GgufFileSummary check(const std::filesystem::path& file);
};

}  // namespace OmbryLocalLM
