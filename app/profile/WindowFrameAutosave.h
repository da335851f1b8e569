// A window's frame kept in the user defaults under an autosave name, so a panel reopens where
// the user last left it. Stored as "windowFrame.<name>": x, y, width and height in decimal.
#pragma once

#include <string>

class QWidget;

namespace Ombry::WindowFrameAutosave {

inline constexpr const char* keyPrefix = "windowFrame.";

// Moves and sizes the window to the saved frame; false when none is saved or it does not read.
bool restore(QWidget& window, const std::string& name);
// Saves the window's frame; a failed write is dropped (the frame is only a convenience).
void save(const QWidget& window, const std::string& name);

}  // namespace Ombry::WindowFrameAutosave
