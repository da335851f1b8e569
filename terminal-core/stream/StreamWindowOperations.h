#pragma once

// The window operations of CSI t carried out through the host: resize requests, size reports
// and the title report.

#include <cstdint>

#include "parser/CsiCommand.h"

namespace zaririrovi {

class TerminalStreamHandler;

// CSI 8 ; rows ; columns t: handed to the host's resize slot (0 for an absent parameter).
void requestResize(TerminalStreamHandler& handler, uint16_t rows, uint16_t columns) noexcept;

// CSI 14, 16, 18, 19 t from the host's size, and CSI 21 t (the title, only while the title
// report is allowed). Nothing is sent without a size, a title permission or a write slot.
void reportWindow(TerminalStreamHandler& handler, CsiCommand::SizeReportKind kind) noexcept;

}  // namespace zaririrovi
