#pragma once

namespace TermEngine {

// What shell integration marked a cell as.
enum class CellRole { output, input, prompt };

}  // namespace TermEngine
