// Writes a completion pack: the header, the JSON index and one raw-DEFLATE blob per
// specification. Used by the build's pack generator and by tests that make packs of their own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace OmbryLibrary::SpecPackWriter {

struct Specification {
    std::vector<std::string> commands;  // names that map to this specification
    std::string json;                   // the SpecNode JSON text
};

// Raw DEFLATE (no zlib header or trailer) of the bytes; throws std::runtime_error on failure.
std::vector<std::uint8_t> deflateRaw(const std::string& bytes);
// The header (magic, version, index length) before the index and the blob area.
std::vector<std::uint8_t> pack(const std::string& indexJSON, const std::vector<std::uint8_t>& blobs,
                               std::uint32_t version = 1);
// A whole pack of the specifications, keyed by their map keys.
std::vector<std::uint8_t> pack(const std::map<std::string, Specification>& specifications,
                               const std::string& sourceRepo, const std::string& sourceCommit,
                               const std::string& sourceLicense);

}  // namespace OmbryLibrary::SpecPackWriter
