#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/consent/AIConsentRecord.h"

namespace VarekAICore {

// The stored form of a consent store: the UTF-8 text of one compact JSON array of records.
namespace AIConsentRecordArray {

// Stored values larger than this are not read: a person's consents fit in a few kilobytes.
inline constexpr std::size_t maximumBytes = 1'048'576;
// Arrays and objects nested deeper than this are not read; the form itself needs three levels.
inline constexpr std::size_t maximumNestingDepth = 8;

// The records in the given order; fails with AIConsentEncodingError.
std::string encode(const std::vector<AIConsentRecord>& records);

// The records in array order, or nothing when the bytes are not exactly such an array: too
// large, not UTF-8, not JSON, nested too deep, an object with a repeated key, or any record that
// does not decode.
std::optional<std::vector<AIConsentRecord>> decode(std::string_view bytes);

}  // namespace AIConsentRecordArray

}  // namespace VarekAICore
