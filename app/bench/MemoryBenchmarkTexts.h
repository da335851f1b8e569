// The memory benchmark's texts: a pane's fill lines and the scrollback lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ombry::MemoryBenchmarkTexts {

// 70 coloured rows naming the label, then the 101-byte sample text without a line end.
std::vector<std::string> paneFill(std::int64_t label);
// A compiler warning for line number i, padded to 118 characters, then CR LF.
std::string compilerWarningLine(std::int64_t line);

}  // namespace Ombry::MemoryBenchmarkTexts
