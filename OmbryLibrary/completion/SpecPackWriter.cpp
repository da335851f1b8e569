#include "OmbryLibrary/completion/SpecPackWriter.h"

#include <zlib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace OmbryLibrary::SpecPackWriter {
namespace {

void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> deflateRaw(const std::string& bytes) {
    z_stream stream{};
    constexpr int memoryLevel = 8;
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, memoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflate cannot start");
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::vector<std::uint8_t> pack(const std::string& indexJSON, const std::vector<std::uint8_t>& blobs,
                               std::uint32_t version) {
    std::vector<std::uint8_t> out{'O', 'X', 'S', 'P'};
    append32(out, version);
    append32(out, static_cast<std::uint32_t>(indexJSON.size()));
    out.insert(out.end(), indexJSON.begin(), indexJSON.end());
    out.insert(out.end(), blobs.begin(), blobs.end());
    return out;
}

std::vector<std::uint8_t> pack(const std::map<std::string, Specification>& specifications,
                               const std::string& sourceRepo, const std::string& sourceCommit,
                               const std::string& sourceLicense) {
    nlohmann::json index = {
        {"v", 1},
        {"source", {{"repo", sourceRepo}, {"commit", sourceCommit}, {"license", sourceLicense}}},
        {"excluded", nlohmann::json::array()},
        {"commands", nlohmann::json::object()},
        {"specs", nlohmann::json::object()}};
    std::vector<std::uint8_t> blobs;
    for (const auto& [key, specification] : specifications) {
        // Stored compact: the pack carries no layout.
        const auto blob = deflateRaw(nlohmann::json::parse(specification.json).dump());
        index["specs"][key] = {blobs.size(), blob.size()};
        blobs.insert(blobs.end(), blob.begin(), blob.end());
        for (const auto& command : specification.commands) index["commands"][command] = key;
    }
    return pack(index.dump(), blobs);
}

}  // namespace OmbryLibrary::SpecPackWriter
