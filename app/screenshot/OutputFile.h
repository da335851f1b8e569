// Writing an exported file: to a regular file only (a directory, a FIFO or a device at the path
// fails at once instead of blocking), either in place or atomically through a temporary sibling
// that is renamed over the path.
#pragma once

#include <QByteArray>
#include <string>

namespace Ombry::OutputFile {

// False when the bytes could not all be written and kept.
bool write(const std::string& path, const QByteArray& bytes, bool atomically);

}  // namespace Ombry::OutputFile
